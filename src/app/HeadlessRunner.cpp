#include "app/HeadlessRunner.h"

#include <cmath>
#include <memory>

#include "app/Files.h"
#include "app/StateDump.h"
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/sdl/Desktop.h"
#include "platform/time/LocalTime.h"

namespace sky {

namespace {

// Scripted presses and releases share this pointer id, so a release belongs to the press before
// it.
constexpr int kScriptPointer = 0;

// The screen point of the oldest active object with the name (or tag) whose position is in view.
bool objectPoint(Engine& e, const ScriptCommand& c, Vec2& out) {
    for (ObjectHandle h : e.sceneObjects()) {
        const GameObject* o = e.object(h);
        if (!o) continue;
        bool match = c.kind == ScriptCommand::Kind::TapObject ? o->name == c.text : o->tag == c.text;
        // A match that is inactive or out of view is passed over and the search goes on; `out` is
        // set only on success.
        if (match && screenPointInView(e, h, out)) return true;
    }
    return false;
}

}  // namespace

bool screenPointInView(Engine& e, ObjectHandle h, Vec2& out) {
    Camera* cam = e.mainCamera();
    if (!cam || !e.object(h) || !e.activeInHierarchy(h)) return false;
    Vec3 v = cam->worldToViewport(e.worldPosition(h));
    if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return false;
    // Viewport fractions become pixels: (0.5, 0.25) on an 800 by 600 screen gives (400, 150). The
    // edges 0 and 1 count as in view.
    out = {v.x * float(e.screen().width), v.y * float(e.screen().height)};
    return true;
}

int runHeadless(Engine& e, const Options& o, const std::vector<ScriptCommand>& script, const OutputFile* log) {
    const std::string scriptName = o.script ? o.script->string() : std::string("script");
    // A dump at the end that cannot be written is the run's own failure.
    auto finalDump = [&] {
        if (!o.dumpState) return;
        try {
            writeStateDump(e, *o.dumpState);
        } catch (const OutputError& error) {
            throw UsageError(std::string("--dump-state: ") + error.what());
        }
    };
    const double dt = 1.0 / o.fps;
    const long frames = o.frames ? *o.frames : long(std::llround(*o.seconds * o.fps));  // bounded by the parser
    double now = 0;  // unscaled time at the frame being run
    struct ClockBack {
        ~ClockBack() { LocalTime::setClock({}); }
    } clockBack;
    if (o.clock) LocalTime::setClock([start = *o.clock, &now] { return start.plusSeconds(int64_t(now)); });
    // The first scene comes after the clock: its catalogue check reads the date the run is at.
    e.loadSceneNow(o.scene);
    std::unique_ptr<Canvas> canvas;  // made on the first screenshot only
    std::vector<Vec2> releases;     // taps release one frame after their press
    size_t next = 0;

    for (long f = 0; f < frames; ++f) {
        now = double(f + 1) * dt;
        for (Vec2 p : releases) e.pointerUp(kScriptPointer, p);
        releases.clear();

        std::vector<const ScriptCommand*> after;  // commands that look at the finished frame
        bool draw = false;
        for (; next < script.size() && script[next].seconds <= now + 1e-9; ++next) {
            const ScriptCommand& c = script[next];
            const Vec2 px{c.x * float(e.screen().width), c.y * float(e.screen().height)};
            using K = ScriptCommand::Kind;
            switch (c.kind) {
                case K::Tap:
                    e.pointerDown(kScriptPointer, px);
                    releases.push_back(px);
                    break;
                case K::Press: e.pointerDown(kScriptPointer, px); break;
                case K::Release: e.pointerUp(kScriptPointer, px); break;
                case K::TapObject:
                case K::TapTag:
                    if (Vec2 p; objectPoint(e, c, p)) {
                        e.pointerDown(kScriptPointer, p);
                        releases.push_back(p);
                    }
                    break;
                case K::Screenshot: draw = true; [[fallthrough]];
                case K::DumpState:
                case K::Quit: after.push_back(&c); break;
            }
        }
        if (draw) {
            if (!canvas) canvas = createCanvas(e.sprites(), e.screen().width, e.screen().height);
            e.setRenderer(canvas.get());
        }
        e.frame(dt);
        e.setRenderer(nullptr);
        if (log && !log->ok()) throw UsageError("--log: " + log->error());

        for (const ScriptCommand* c : after) {
            const std::string place = scriptPlace(scriptName, c->line);
            if (c->kind == ScriptCommand::Kind::Screenshot) {
                if (!canvas->savePng(c->text)) throw UsageError(place + "screenshot " + c->text + ": cannot be written");
            } else if (c->kind == ScriptCommand::Kind::DumpState) {
                try {
                    writeStateDump(e, c->text);
                } catch (const OutputError& error) {
                    throw UsageError(place + "dump-state: " + error.what());
                }
            } else {
                e.applicationQuit();
                finalDump();
                return 0;
            }
        }
        if (e.hasQuit()) break;
    }
    // The end of a run is the application quitting: quit steps run and settings are saved.
    e.applicationQuit();
    finalDump();
    return 0;
}

}  // namespace sky

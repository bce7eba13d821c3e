// skypop in a web page: the same game as the desktop's window, on the browser's loop. The page's
// script starts it once the program and the art have loaded; the address's query gives the
// options a desktop takes on its command line (?ad-service=URL&seed=N&scene=NAME).
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/ConfigureGame.h"
#include "app/Files.h"
#include "app/HeadlessRunner.h"
#include "app/Platforms.h"
#include "app/StateDump.h"
#include "platform/Engine.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/storage/DataFiles.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sdl/Desktop.h"
#include "platform/storage/Settings.h"
#include "platform/web/Page.h"

namespace {

using namespace sky;

// The persistent folder, kept by the browser under the page's origin.
constexpr const char* kDataFolder = "/data";
// As the desktop window's log: a long afternoon of play.
constexpr std::uintmax_t kLogBytes = 256 * 1024;

// Each event goes to the file in the persistent folder, as on the desktop, and to the console.
class ConsoleAnalytics : public AnalyticsLogger {
public:
    explicit ConsoleAnalytics(std::unique_ptr<AnalyticsLogger> file) : file_(std::move(file)) {}
    void logEvent(std::string_view event, std::string_view parameter, std::string_view value) override {
        page::toConsole("analytics: " + std::string(event) + " " + std::string(parameter) + " " + std::string(value));
        file_->logEvent(event, parameter, value);
    }
    void flush() override { file_->flush(); }

private:
    std::unique_ptr<AnalyticsLogger> file_;
};

// Everything the game needs for the life of the page: the browser's loop calls back long after
// main has returned, so none of it lives on a stack.
struct PageGame {
    std::unique_ptr<RotatingLog> log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowLoop> loop;
    bool held = false;  // an ad is up: no frames, no sound
};

PageGame* game = nullptr;

void stopped(const std::exception& e) { page::showProblem(std::string("The game stopped: ") + e.what()); }

// "state": the state dump of a headless run. "where NAME": the points of the active objects of
// that name (or tag) in view, oldest first, as JSON [x, y, width, height] fractions of the canvas
// from its top-left: the point a tap goes to, and the size of the picture a finger hits there.
std::string answer(const std::string& query) {
    Engine& e = *game->engine;
    if (query == "state") return dumpState(e);
    // What an ad holds still: "frames sound" while one is up, "" otherwise.
    if (query == "held") return std::string(game->held ? "frames " : "") + (e.audio().paused() ? "sound" : "");
    // "message NAME METHOD": the method by name on that object, as a scene's own call would;
    // "sent" when a component answered.
    if (query.starts_with("message ")) {
        const std::string rest = query.substr(8);
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) return "";
        const ObjectHandle h = e.find(rest.substr(0, blank));
        return h && e.sendMessage(h, rest.substr(blank + 1)) ? "sent" : "";
    }
    if (!query.starts_with("where ")) return "";
    const std::string name = query.substr(6);
    std::string out = "[";
    for (ObjectHandle h : e.sceneObjects()) {
        Vec2 p;
        const GameObject* o = e.object(h);
        if (!o || (o->name != name && o->tag != name) || !screenPointInView(e, h, p)) continue;
        Vec2 size;
        if (const SpriteRenderer* r = e.spriteRenderer(h); r && r->sprite) {
            const Bounds b = r->bounds();
            const float ppu = e.mainCamera()->pixelsPerUnit();
            size = {b.width() * ppu, b.height() * ppu};
        }
        const float width = float(e.screen().width), height = float(e.screen().height);
        out += (out.size() > 1 ? "," : "") + std::string("[") + std::to_string(p.x / width) + "," +
               std::to_string(1.0f - p.y / height) + "," + std::to_string(size.x / width) + "," + std::to_string(size.y / height) + "]";
    }
    return out + "]";
}

// An ad of the web's network is up (or gone): the game stops at once, frames and sound, and
// goes on from where it was.
void holdForAd(bool hold) {
    game->held = hold;
    if (game->engine) game->engine->audio().setPaused(hold);
}

void start(const Options& options, std::shared_ptr<page::PersistentFolder> folder) {
    const Config config = programConfig(options);

    game = new PageGame;
    game->log = std::make_unique<RotatingLog>(std::filesystem::path(kDataFolder) / dataFiles::kLog, kLogBytes);
    game->engine = std::make_unique<Engine>(EngineOptions{kDataFolder, options.seed, {options.width, options.height}},
                                            platformServices(Platform::Page, {kDataFolder, config, folder, holdForAd}));
    Engine& engine = *game->engine;
    engine.log().addSink([](std::string_view line) {
        page::toConsole(line);
        game->log->write(line);
    });
    if (!options.seedGiven) engine.log().write(seedLine(options.seed));
    if (!folder->kept())
        page::toConsole("Skypop: this browser keeps no site data here (a private window?); scores are not kept", true);
    engine.setAnalytics(std::make_unique<ConsoleAnalytics>(std::make_unique<JsonLinesAnalytics>(
        kDataFolder, [&engine](const std::string& line) { engine.log().write(line); })));
    configureGame(engine, config);
    engine.settings().onCannotKeep([folder](const std::string& reason, bool forNow) {
        if (folder->kept())
            page::toConsole("Skypop: scores are not kept" + std::string(forNow ? " for now (" : " (") + reason + ")", true);
    });
    engine.loadSceneNow(options.scene);

    WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    window.showPixels = page::showPixels;
    window.noDisplayMessage = [](const std::string& reason) {
        page::showProblem("This browser can't show the game (" + reason + ").");
    };
    game->loop = WindowLoop::open(engine, window);
    if (!game->loop) return;

    // A phone may end a hidden tab without another event: what is saved is written back now.
    // Closing the page is quitting the game, as closing the desktop's window is.
    page::onLifecycle(
        [folder] {
            game->engine->settings().save();
            game->engine->analytics().flush();
            folder->writeBack();
        },
        [folder] {
            game->engine->applicationQuit();
            folder->writeBack();
        });
    page::answerQueries(answer);
    page::runFrames([drawn = false](double interval) mutable {
        if (game->held) return true;
        try {
            const bool going = game->loop->iterate(interval);
            if (!drawn && game->engine->drewLastFrame()) {
                drawn = true;
                page::markFirstFrame();
            }
            return going;
        } catch (const std::exception& e) {
            stopped(e);
            return false;
        }
    }, [] { return game->engine->drewLastFrame(); });
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        page::PersistentFolder::open(kDataFolder, [options](std::shared_ptr<page::PersistentFolder> folder) {
            try {
                start(options, std::move(folder));
            } catch (const std::exception& e) {
                stopped(e);
            }
        });
    } catch (const std::exception& e) {
        page::showProblem(std::string("The game can't start: ") + e.what());
    }
    return 0;
}

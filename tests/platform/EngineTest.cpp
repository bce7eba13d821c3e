// The engine's object model, frame order, time, tweens, input and visibility.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/storage/FileStore.h"
#include "platform/storage/Settings.h"
#include "support/SettingsProbe.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Drives an engine frame by frame and checks what its components, tweens, scenes, input and
// settings do. Most of the tests read a journal: recording components push strings such as "a
// update" through this shared pointer, and a test compares the whole list or counts entries, so
// the order of steps becomes plain data. The fixture points the journal at its own log and
// registers a scene named "Test" that makes a camera and then runs the test's build function. A
// test therefore sets build first, loads the scene, clears the log where earlier steps would get
// in the way, and then runs frames. The random number tests at the end need no engine.
std::vector<std::string>* journal = nullptr;

// Writes every step it receives into the journal.
class Recorder : public ComponentOf<Recorder> {
public:
    std::string label = "r";
    ObjectHandle ref;        // may point inside its template
    ObjectHandle outside;    // points outside: stays as it is in a copy
    int setupValue = 0;
    // start() copies setupValue into this, which shows whether a creator's write came before the
    // start. It stays -1 until start() has run.
    int seenAtStart = -1;
    void start() override {
        seenAtStart = setupValue;
        say("start");
    }
    void update() override { say("update"); }
    void onPress() override { say("press"); }
    void onRelease() override { say("release"); }
    void onBecameInvisible() override { say("invisible"); }
    void onDestroy() override { say("destroy"); }
    void onApplicationQuit() override { say("quit"); }
    void Tick() { say("tick"); }
    void screenChanged() { say("screen"); }
    void Value(int v) { say("value " + std::to_string(v)); }
    void Done() {
        ++dones;
        say("done");
    }
    int dones = 0;
    // Calls by name find their target in this table, so a method missing from it can't be invoked
    // or sent a message. The table is static because the returned span only points at it and must
    // stay valid after the call.
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&Recorder::Tick>("Tick"), method<&Recorder::Value>("Value"),
                                       method<&Recorder::Done>("Done"), method<&Recorder::screenChanged>("screenChanged")};
        return table;
    }
    // Both handles go through the remapper, which tells inner references from outer ones. Leaving
    // ref out would make a copy keep pointing into its template.
    void remapRefs(const RefRemap& r) override {
        r(ref);
        r(outside);
    }
    // Without the null check, a step that runs while no fixture holds a journal would crash here.
    void say(const std::string& what) const {
        if (journal) journal->push_back(label + " " + what);
    }
};

// Gives each test a log, a one-unit square sprite and the "Test" scene. Helpers that take an
// Engine& can be called from inside a scene's build function.
class EngineCore : public EngineTest {
protected:
    EngineCore() {
        journal = &log;
        box = engine->sprites().add({"box", "", 100, 100, 100, false});  // 1 x 1 unit
        // build is read when the scene loads, not here, so a test can set it after this
        // constructor has run. Loading "Test" again runs it again.
        engine->registerScene("Test", [this](Engine& e) {
            ObjectHandle cam = e.createObject("Camera");
            e.object(cam)->tag = "MainCamera";
            e.add<Camera>(cam);
            // Calling an empty std::function throws, and a test that needs nothing but the camera
            // leaves build empty.
            if (build) build(e);
        });
    }
    // The log is a member of this class and dies before the base class lets go of the engine.
    // Clearing the pointer keeps any step that runs during that teardown from writing into a
    // destroyed vector.
    ~EngineCore() override { journal = nullptr; }

    ObjectHandle sprite(Engine& e, const std::string& name, Vec3 p, bool isTemplate = false) {
        ObjectHandle h = isTemplate ? e.createTemplate(name) : e.createObject(name);
        e.object(h)->transform.localPosition = p;
        e.add<SpriteRenderer>(h).sprite = box;
        return h;
    }
    // The label is set after add() returns. That is early enough for the "start" entry to carry
    // it, because add() leaves the start for later.
    Recorder& recorder(ObjectHandle h, const std::string& label) {
        auto& r = engine->add<Recorder>(h);
        r.label = label;
        return r;
    }

    std::vector<std::string> log;
    // The lambdas put here capture a test's locals by reference, so the scene may be loaded only
    // while the test body is still running.
    std::function<void(Engine&)> build;
    Sprite box;
};

TEST_F(EngineCore, OneFrameRunsItsStepsInOrder) {
    ObjectHandle a;
    build = [&](Engine& e) {
        a = sprite(e, "A", {0, 0, 0});
        recorder(a, "a");
    };
    engine->loadSceneNow("Test");
    ASSERT_EQ(log, (std::vector<std::string>{"a start"}));
    log.clear();

    auto& r = *engine->component<Recorder>(a);
    engine->add<Collider>(a);
    engine->flushStarts();
    // Leaving the view is reported only for a sprite that has been seen, so this frame has to come
    // before the tween that moves it away.
    engine->frame(1.0 / 60);  // the sprite is seen
    log.clear();
    engine->invoke(r, "Tick", 0);
    // 0.001 s is shorter than one frame of 1/60 s, so the tween ends within the next frame. x = 20
    // is far outside a square view that reaches 5 units to each side, which also brings the
    // "invisible" entry in that frame.
    engine->tweens().move(*engine, a, {20, 0, 0}, 0.001f, Ease::Linear, {r, "Done"});
    // The recorder is passed as a parameter instead of captured. A coroutine keeps its parameters
    // in its own frame, while captures live in the lambda object, a temporary that is gone before
    // the routine resumes.
    engine->startRoutine(r, [](Recorder& self) -> Routine {
        co_await nextFrame();
        self.say("routine");
    }(r));
    // A sharper screen and a press in the same frame: the layout moves first, so the finger
    // meets what the new screen shows.
    engine->setScreen({1000, 1000, 2});
    // Pixel (500, 500) is the middle of the screen, which is the world origin. The object still
    // stands there when the press is handled, as the tween moves it later in the same frame.
    engine->pointerDown(1, {500, 500});
    engine->frame(1.0 / 60);  // the tween moves it out of view
    // The second frame shows that a destroyed object still gets its update and goes only at the
    // end of that frame.
    engine->destroy(a);
    engine->frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a screen", "a press", "a update", "a tick", "a done", "a routine",
                                             "a invisible", "a update", "a destroy"}));
}

// The end of the frame has work of its own that no component step shows: these write it into
// the journal too, and say whether the key press of the frame is still there.
class JournalStore : public FileStore {
public:
    // Hands on the disk store's own mode, so the settings database works as it does on disk and
    // only the commits are observed.
    const char* journalMode() const override { return diskStore()->journalMode(); }
    void committed(const std::filesystem::path&) override { journal->push_back("settings saved"); }
};
class JournalAdNetwork : public SimulatedAdNetwork {
public:
    // Notes the state of the key before handing over to the simulated network, so the entry shows
    // what the network finds when its turn comes.
    void frame(Engine& e) override {
        journal->push_back(std::string("ad network, key ") + (e.keys().hasPress(Key::Escape) ? "pressed" : "gone"));
        SimulatedAdNetwork::frame(e);
    }
};
class JournalRenderer : public Renderer {
public:
    void beginFrame(Color, float) override { journal->push_back("draw"); }
    void drawSprite(const SpriteDraw&) override {}
    void drawText(const TextDraw&) override {}
    void endFrame() override {}
    ScreenSize drawableSize() const override { return {}; }
};
// Built on Recorder, so its start is still journalled as "b start". Only the quit entry differs,
// by adding whether the key press is still there.
class QuitRecorder : public ComponentOf<QuitRecorder, Recorder> {
public:
    void onApplicationQuit() override {
        say(std::string("quit, key ") + (engine().keys().hasPress(Key::Escape) ? "pressed" : "gone"));
    }
};

TEST_F(EngineCore, TheEndOfAFrameLoadsSavesQuitsAndDropsKeysInOrderBeforeTheAdsAndTheDrawing) {
    auto services = headlessServices(dir);
    services.fileStore = std::make_shared<JournalStore>();
    services.adNetwork = std::make_unique<JournalAdNetwork>();
    // This engine replaces the fixture's, and the scenes registered on the old one go with it.
    // "Test" is registered anew below, this time without a camera.
    engine = std::make_unique<Engine>(EngineOptions{dir, 7, {1000, 1000}}, std::move(services));
    sqlite3* holder = nullptr;  // another program, holding the settings file's write lock
    engine->registerScene("Test", [this](Engine& e) { recorder(sprite(e, "A", {0, 0, 0}), "a"); });
    // holder is captured by reference and read only when the scene loads, in the frame below. By
    // then it is an open connection holding the lock.
    engine->registerScene("Next", [&](Engine& e) {
        log.push_back("load");
        // Lets go of the lock in the middle of the load. The retried save can get through only
        // after this point, so "settings saved" coming after "load" proves that the save follows
        // the scene change.
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        e.add<QuitRecorder>(e.createObject("B")).label = "b";
    });
    engine->loadSceneNow("Test");
    engine->settings().setInt("MaxScore", 1);
    engine->settings().save();
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &holder), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing, so the next save can't
    // finish. The first save has to come before it.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine->settings().setInt("MaxScore", 2);
    engine->settings().save();  // meets the lock: tried again at the end of a frame
    JournalRenderer renderer;
    engine->setRenderer(&renderer);
    engine->setScreen({800, 1000});
    engine->keys().keyDown(Key::Escape);  // a press nobody takes
    engine->loadScene("Next");
    // The load and the quit are asked for in the same frame. The load comes first, so the quit
    // step reaches B in the new scene, while A is already destroyed and never hears of it.
    engine->requestQuit();
    log.clear();
    engine->frame(1.0 / 60);
    sqlite3_close(holder);
    // The renderer is a local of this test and the engine outlives it, so the engine must let go
    // of the pointer before the test returns.
    engine->setRenderer(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a screen", "a update", "a destroy", "load", "b start", "settings saved",
                                             "b quit, key pressed", "ad network, key gone", "draw"}));
}

// A step is visited only where the class overrides it, an override inherited from a base class included.
class Inherits : public ComponentOf<Inherits, Recorder> {};
class Plain : public ComponentOf<Plain> {};
// Recorder has to override every step in kAllSteps. A step added to that mask stops the build here
// until Recorder journals it too.
static_assert(Component::stepsOf<Recorder>() == kAllSteps);
static_assert(Component::stepsOf<Inherits>() == kAllSteps);
static_assert(Component::stepsOf<Plain>() == 0);

// A is made first but has no steps of its own until after the load, when B is already being
// updated. Its late components must still run before B's, and in the order in which they were
// added to A.
TEST_F(EngineCore, PerFrameStepsKeepCreationOrderWhenAnOlderObjectGainsAnUpdate) {
    ObjectHandle a, b;
    build = [&](Engine& e) {
        a = e.createObject("A");
        e.add<Plain>(a);
        b = e.createObject("B");
        e.add<Recorder>(b).label = "b";
    };
    engine->loadSceneNow("Test");
    recorder(a, "a");
    engine->add<Inherits>(a).label = "copy-of-a";
    log.clear();
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "copy-of-a start", "a update", "copy-of-a update", "b update"}));
}

// destroy() only marks the object. Until the frame ends, alive() and find() still answer for it,
// so code running in the same frame can go on using it.
TEST_F(EngineCore, RemovalTakesEffectAtTheEndOfTheFrame) {
    ObjectHandle a, child;
    build = [&](Engine& e) {
        a = sprite(e, "A", {0, 0, 0});
        child = e.createObject("Child", a);
    };
    engine->loadSceneNow("Test");
    engine->destroy(a);
    engine->destroy(a);              // twice: still one removal
    engine->destroy(ObjectHandle{});  // absent: nothing
    EXPECT_TRUE(engine->alive(a));
    EXPECT_TRUE(engine->find("A"));
    frames(1);
    EXPECT_FALSE(engine->alive(a));
    EXPECT_FALSE(engine->alive(child));  // children go with their parent
    // A new object may take the slot; the old handle must not read it.
    ObjectHandle b = engine->createObject("B");
    EXPECT_FALSE(engine->alive(a));
    EXPECT_TRUE(engine->alive(b));
    engine->destroy(a);  // stale handle: nothing happens to B
    frames(1);
    EXPECT_TRUE(engine->alive(b));
}

TEST_F(EngineCore, CopiesRemapInnerReferencesAndStartAfterTheCreatorSetsThemUp) {
    ObjectHandle tpl, inner, outside;
    build = [&](Engine& e) {
        outside = sprite(e, "Outside", {0, 0, 0});
        tpl = sprite(e, "Tpl", {0, 0, 0}, true);
        inner = e.createTemplate("Inner", tpl);
        auto& r = e.add<Recorder>(tpl);
        r.label = "copy";
        r.ref = inner;
        r.outside = outside;
    };
    engine->loadSceneNow("Test");
    EXPECT_FALSE(engine->find("Tpl")) << "templates are outside every scene";
    log.clear();
    frames(1);
    EXPECT_TRUE(log.empty()) << "templates are never updated";

    // The copy is placed at the position given here, not at the template's. Its start is still
    // pending when the call returns.
    ObjectHandle copy = engine->instantiate(tpl, {1, 2, 0});
    auto* r = engine->component<Recorder>(copy);
    r->setupValue = 42;  // the creator sets the copy up after the call returns
    engine->flushStarts();
    // A 0 here would mean that start ran inside instantiate(), before the write above, and -1 that
    // it had not run at all.
    EXPECT_EQ(r->seenAtStart, 42);
    ASSERT_EQ(engine->object(copy)->transform.children.size(), 1u);
    EXPECT_EQ(r->ref, engine->object(copy)->transform.children[0]);
    EXPECT_NE(r->ref, inner);
    EXPECT_EQ(r->outside, outside);
    EXPECT_EQ(engine->worldPosition(copy), (Vec3{1, 2, 0}));
}

// Input must get through while time stands still. The press is expected during the frozen frames,
// whereas the timer and the tween make no progress at all.
TEST_F(EngineCore, TimeScaleZeroFreezesTimersTweensAndSceneTimeButNotFramesOrInput) {
    ObjectHandle a;
    build = [&](Engine& e) {
        a = sprite(e, "A", {0, 0, 0});
        recorder(a, "a");
        e.add<Collider>(a);
    };
    engine->loadSceneNow("Test");
    auto& r = *engine->component<Recorder>(a);
    engine->invoke(r, "Tick", 0.5);
    engine->tweens().move(*engine, a, {1, 0, 0}, 1.0f);
    engine->setTimeScale(0);
    log.clear();
    uint64_t frame0 = engine->clock().frameCount;
    engine->pointerDown(3, {500, 500});
    frames(120);
    EXPECT_EQ(engine->clock().frameCount, frame0 + 120);
    EXPECT_EQ(engine->clock().timeSinceLevelLoad(), 0.0);
    EXPECT_EQ(engine->worldPosition(a).x, 0.0f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a tick"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a press"), 1);
    engine->setTimeScale(1);
    // Scene time stayed at 0 through the 120 frozen frames, so the 0.5 s delay is still whole
    // here. A run of 0.6 s is just enough for the one tick.
    runFor(0.6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a tick"), 1);
}

TEST_F(EngineCore, CallsByNameKeepOrderAndZeroDelayWaitsForTheNextPass) {
    ObjectHandle a;
    build = [&](Engine& e) { a = e.createObject("A"); };
    engine->loadSceneNow("Test");
    auto& r = recorder(a, "a");
    engine->flushStarts();
    struct Chain : ComponentOf<Chain> {
        void First() {
            journal->push_back("first");
            // This is called from within the pass that runs due calls. A pass that also took in
            // calls added along the way would run "second" in the same frame, and a method that
            // invokes itself at zero delay would never let it end.
            engine().invoke(*this, "Second", 0);
        }
        void Second() { journal->push_back("second"); }
        std::span<const Method> methods() const override {
            static const Method t[] = {method<&Chain::First>("First"), method<&Chain::Second>("Second")};
            return t;
        }
    };
    auto& chain = engine->add<Chain>(a);
    engine->flushStarts();
    log.clear();
    engine->invoke(chain, "First", 0);
    engine->invokeRepeating(r, "Tick", 0, 0.25);
    engine->frame(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "first", "a tick"}));
    engine->frame(0.01);
    EXPECT_EQ(log.back(), "second");
    log.clear();
    runFor(1.0);
    // One second holds four repeats a quarter of a second apart: near 0.25, 0.5, 0.75 and 1.0 s
    // after the call. The first tick, at zero delay, was cleared away with the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a tick"), 4);

    // An unknown name is no failure for the caller. It leaves one line in the log, and the exact
    // text is pinned here.
    engine->invoke(r, "NoSuchMethod", 0);
    EXPECT_EQ(logLines().back(), "Trying to Invoke method: NoSuchMethod couldn't be called.");
}

TEST_F(EngineCore, MessagesReachEveryAnsweringComponentAndAreDroppedOtherwise) {
    ObjectHandle a;
    build = [&](Engine& e) { a = e.createObject("A"); };
    engine->loadSceneNow("Test");
    recorder(a, "one");
    recorder(a, "two");
    engine->flushStarts();
    log.clear();
    // Delivery is immediate: the log is checked with no frame in between. The result says whether
    // any component answered.
    EXPECT_TRUE(engine->sendMessage(a, "Value", Arg{5}));
    EXPECT_EQ(log, (std::vector<std::string>{"one value 5", "two value 5"}));
    size_t linesBefore = logLines().size();
    EXPECT_FALSE(engine->sendMessage(a, "Nobody"));
    EXPECT_EQ(logLines().size(), linesBefore);
    // The last argument asks for a log line when nobody answers. Without it, as in the call
    // before, the message is dropped silently.
    EXPECT_FALSE(engine->sendMessage(a, "Nobody", {}, true));
    EXPECT_EQ(logLines().back(), "SendMessage Nobody has no receiver!");
}

TEST_F(EngineCore, TweensEaseCompleteAndEndSilentlyWithTheirObject) {
    ObjectHandle a, b, c;
    build = [&](Engine& e) {
        a = sprite(e, "A", {0, 0, 0});
        b = sprite(e, "B", {0, 0, 0});
        c = sprite(e, "C", {0, 0, 0});
    };
    engine->loadSceneNow("Test");
    // The counter sits on an object of its own, so a completion would still be counted after the
    // tweened object is gone.
    Recorder& counter = recorder(engine->createObject("Counter"), "counter");
    // A reference, not a copy, so the later checks read the current count.
    const int& done = counter.dones;
    engine->tweens().move(*engine, a, {0, 1, 0}, 1.0f, Ease::OutBack, {counter, "Done"});
    engine->tweens().alpha(*engine, b, 0.2f, 0.5f, Ease::Linear, {counter, "Done"});
    engine->tweens().rotateZ(*engine, c, -10, 1.0f, Ease::Linear, {counter, "Done"});
    float highest = 0;
    // 30 frames make 0.5 s. The alpha tween has just ended, the turn is halfway at -5 of -10
    // degrees, and the move has already overshot 1 on its way to settling there.
    for (int i = 0; i < 30; ++i) {
        engine->frame(1.0 / 60);
        highest = std::max(highest, engine->worldPosition(a).y);
    }
    EXPECT_NEAR(engine->spriteRenderer(b)->color.a, 0.2f, 1e-6);
    EXPECT_NEAR(engine->worldRotation(c).zDegrees(), -5.0f, 0.01f);
    engine->destroy(c);  // removed before its end: no completion
    frames(40);
    EXPECT_GT(highest, 1.0f) << "ease-out-back overshoots";
    EXPECT_NEAR(engine->worldPosition(a).y, 1.0f, 1e-5);
    // The two completions are those of a and b. The turn of c was cut off halfway and must not
    // report an end.
    EXPECT_EQ(done, 2);

    engine->tweens().scale(*engine, a, {2, 2, 0}, 1.0f, Ease::Linear, {counter, "Done"});
    frames(10);
    // Cancelling neither jumps to the target nor calls the completion, so the count stays at 2
    // below.
    engine->tweens().cancel(a);
    Vec3 s = engine->object(a)->transform.localScale;
    frames(100);
    EXPECT_EQ(engine->object(a)->transform.localScale, s) << "a cancelled tween stops where it is";
    EXPECT_EQ(done, 2);
}

TEST_F(EngineCore, CameraConvertsBetweenViewportScreenAndWorld) {
    build = nullptr;
    engine->loadSceneNow("Test");
    engine->setScreen({500, 1000});
    Camera& cam = *engine->mainCamera();
    // The view is 10 units tall, and the screen is half as wide as it is tall, so it spans 2.5
    // units to each side of the centre. That makes 100 pixels a unit, with y growing upwards in
    // screen coordinates too.
    EXPECT_EQ(cam.viewportToWorld({0, 0, 0}), (Vec3{-2.5f, -5, 0}));
    EXPECT_EQ(cam.viewportToWorld({1, 1, 0}), (Vec3{2.5f, 5, 0}));
    EXPECT_EQ(cam.worldToScreen({0, 0, 0}), (Vec3{250, 500, 0}));
    EXPECT_EQ(cam.screenToWorld({500, 1000, 0}), (Vec3{2.5f, 5, 0}));
    engine->setWorldPosition(engine->mainCameraObject(), {1, 1, -10});
    // The z given is the distance in front of the camera: with the camera at z = -10, a distance
    // of 10 lands on z = 0.
    EXPECT_EQ(cam.viewportToWorld({0.5f, 0.5f, 10}), (Vec3{1, 1, 0}));
}

TEST_F(EngineCore, TapsGoToTheTopmostColliderAndReleaseWhereverTheFingerLifts) {
    ObjectHandle low, high, other;
    build = [&](Engine& e) {
        low = sprite(e, "Low", {0, 0, 0});
        high = sprite(e, "High", {0.3f, 0, 0});
        other = sprite(e, "Other", {3, 3, 0});
        for (auto [h, label] : {std::pair{low, "low"}, {high, "high"}, {other, "other"}}) {
            e.add<Collider>(h);
            auto& r = e.add<Recorder>(h);
            r.label = label;
        }
        // Low covers x from -0.5 to 0.5 and High from -0.2 to 0.8, so a tap at 0.1 meets both. The
        // higher order is what makes High the topmost.
        e.spriteRenderer(high)->orderInLayer = 1;
    };
    engine->loadSceneNow("Test");
    Camera& cam = *engine->mainCamera();
    auto screen = [&](Vec3 w) {
        Vec3 s = cam.worldToScreen(w);
        return Vec2{s.x, s.y};
    };
    frames(1);
    log.clear();
    engine->pointerDown(1, screen({0.1f, 0, 0}));  // both overlap here: the higher order wins
    engine->pointerDown(2, screen({3, 3, 0}));     // a second finger, on its own
    frames(1);
    // The release goes to the object this pointer pressed, whatever lies under the finger now. The
    // pointer number ties the two together.
    engine->pointerUp(1, screen({-4, -4, 0}));     // lifted far away: still the same object
    engine->pointerUp(2, screen({3, 3, 0}));
    frames(1);
    std::vector<std::string> taps;
    for (auto& l : log)
        if (l.find("update") == std::string::npos) taps.push_back(l);
    EXPECT_EQ(taps, (std::vector<std::string>{"high press", "other press", "high release", "other release"}));
}

TEST_F(EngineCore, LeavingTheViewIsReportedOnlyAfterBeingSeen) {
    // The view's top edge is y = 5. Each sprite starts in the middle, is seen, then moves so
    // its centre is past the top: only a box that no longer reaches into the view has left.
    struct Case {
        const char* label;
        Vec3 to;
        float degrees;  // a turned box reaches further
        bool leaves;
    };
    // The unit square reaches 0.5 from its centre, or about 0.707 when turned by 45 degrees. At y
    // = 5.4 its lower edge is at 4.9, still in view. At 5.6 the turned one reaches down to 4.89
    // and stays, where an unturned one would be out at 5.1. At 5.8 it reaches only 5.09 and has
    // left.
    const Case cases[] = {
        {"gone", {0, 6, 0}, 0, true},
        {"edge in", {0, 5.4f, 0}, 0, false},
        {"turned in", {0, 5.6f, 0}, 45, false},
        {"turned out", {0, 5.8f, 0}, 45, true},
        {"child in", {0, 5.4f, 0}, 0, false},  // placed through a parent
    };
    ObjectHandle never;
    std::vector<ObjectHandle> moved;
    build = [&](Engine& e) {
        // Touching the edge does not count as being seen, so moving this one further away must
        // report nothing.
        never = sprite(e, "Never", {0, -5.5f, 0});  // its top edge lies on the bottom edge
        e.add<Recorder>(never).label = "never";
        ObjectHandle parent = e.createObject("Parent");
        for (const Case& c : cases) {
            moved.push_back(sprite(e, c.label, {0, 0, 0}));
            e.add<Recorder>(moved.back()).label = c.label;
        }
        // Only the last sprite made gets the parent, so the "child in" case has to stay last in
        // the table.
        e.setParent(moved.back(), parent);
    };
    engine->loadSceneNow("Test");
    // Each sprite has to be seen in the middle first, or its leaving would go unreported and the
    // cases that expect it would fail.
    frames(2);
    engine->setWorldPosition(never, {0, -8, 0});
    for (size_t i = 0; i < moved.size(); ++i) {
        engine->setWorldPosition(moved[i], cases[i].to);
        engine->setWorldRotation(moved[i], Quat::fromZDegrees(cases[i].degrees));
    }
    frames(2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "never invisible"), 0);
    for (const Case& c : cases)
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.label) + " invisible"), c.leaves ? 1 : 0) << c.label;
}

// A class built on one of the kinds the engine keeps at hand (drawing, taps) is kept as that
// kind, in a copy too; the first of a kind on an object is the one kept, and the one a look-up
// by the base class finds, even with a component of exactly that class after it.
class Tinted : public ComponentOf<Tinted, SpriteRenderer> {};
class BigCollider : public ComponentOf<BigCollider, Collider> {};

TEST_F(EngineCore, ComponentsBuiltOnAKindTheEngineKeepsAtHandAreKeptAsThatKind) {
    ObjectHandle tpl = engine->createTemplate("T");
    auto& tinted = engine->add<Tinted>(tpl);
    // A plain renderer added second must not take the place of the derived one, neither in the
    // direct access nor in the look-up by base class below.
    engine->add<SpriteRenderer>(tpl);
    auto& big = engine->add<BigCollider>(tpl);
    EXPECT_EQ(engine->spriteRenderer(tpl), &tinted);
    EXPECT_EQ(engine->object(tpl)->collider(), &big);
    ObjectHandle copy = engine->instantiate(tpl, {});
    // The copy has to point at its own component. A pointer carried over from the template would
    // fail this comparison.
    EXPECT_EQ(engine->spriteRenderer(copy), engine->component<Tinted>(copy));
    EXPECT_EQ(engine->object(copy)->collider(), engine->component<BigCollider>(copy));
    EXPECT_EQ(engine->object(copy)->text(), nullptr);
    for (ObjectHandle h : {tpl, copy}) {
        EXPECT_EQ(engine->component<SpriteRenderer>(h), engine->component<Tinted>(h));
        EXPECT_EQ(engine->component<Collider>(h), engine->component<BigCollider>(h));
        EXPECT_EQ(engine->component<UIText>(h), nullptr);
    }
}

TEST_F(EngineCore, ChildrenFollowTheirParentsTransform) {
    ObjectHandle parent, child;
    build = [&](Engine& e) {
        parent = e.createObject("Parent");
        child = e.createObject("Child", parent);
    };
    engine->loadSceneNow("Test");
    GameObject& p = *engine->object(parent);
    p.transform.localPosition = {1, 1, 0};
    p.transform.localScale = {2, 2, 1};
    p.transform.localRotation = Quat::fromZDegrees(90);
    engine->object(child)->transform.localPosition = {1, 0, 0};
    // The child's offset (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and then
    // moved by (1, 1), which gives (1, 3). Another order of these steps would give another place.
    Vec3 w = engine->worldPosition(child);
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 3, 1e-5);
    EXPECT_EQ(engine->lossyScale(child), (Vec3{2, 2, 1}));
    // A grandchild turns and grows with both above it, and the whole transform agrees with
    // its parts.
    ObjectHandle grandchild = engine->createObject("Grandchild", child);
    engine->object(grandchild)->transform.localPosition = {1, 0, 0};
    engine->object(grandchild)->transform.localRotation = Quat::fromZDegrees(30);
    // The grandchild adds another (0, 2) to the child's (1, 3), which gives (1, 5), and its own 30
    // degrees add to the 90 above it.
    const WorldTransform g = engine->worldTransform(grandchild);
    EXPECT_NEAR(g.position.x, 1, 1e-5);
    EXPECT_NEAR(g.position.y, 5, 1e-5);
    EXPECT_NEAR(g.rotation.zDegrees(), 120, 1e-3);
    EXPECT_EQ(g.position, engine->worldPosition(grandchild));
    EXPECT_EQ(g.rotation, engine->worldRotation(grandchild));
    EXPECT_EQ(g.scale, engine->lossyScale(grandchild));
    // A world position is turned back into a local one. This is where the parent stands, so the
    // child's offset becomes zero.
    engine->setWorldPosition(child, {1, 1, 0});
    EXPECT_NEAR(engine->object(child)->transform.localPosition.x, 0, 1e-5);
    engine->object(child)->tag = "kin";
    ASSERT_EQ(engine->findAllWithTag("kin"), std::vector{child});
    // Only the parent is switched off, yet the child drops out of every look-up, because being
    // active depends on the whole chain above it.
    engine->setActive(parent, false);
    EXPECT_FALSE(engine->activeInHierarchy(child));
    EXPECT_FALSE(engine->find("Child"));
    EXPECT_FALSE(engine->findWithTag("kin"));
    EXPECT_TRUE(engine->findAllWithTag("kin").empty()) << "look-ups find active objects only";
}

TEST_F(EngineCore, SceneLoadsHappenAtTheEndOfTheFrameAfterRemovals) {
    engine->registerScene("Overlay", [](Engine& e) { e.createObject("OverlayThing"); });
    ObjectHandle a;
    build = [&](Engine& e) {
        a = e.createObject("A");
        e.add<Recorder>(a).label = "a";
    };
    engine->loadSceneNow("Test");
    // Loading only queues the scene, so the list of loaded scenes is unchanged until the frame has
    // ended.
    engine->loadScene("Overlay", LoadMode::Additive);
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"Test"}));
    frames(1);
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"Test", "Overlay"}));
    engine->unloadScene("Overlay");
    frames(1);
    EXPECT_FALSE(engine->find("OverlayThing"));
    log.clear();
    // Without the additive mode a load replaces what is there, even with the same scene. The old A
    // is destroyed before the new one starts, and build sets the handle to the new object.
    engine->loadScene("Test");
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "a destroy", "a start"}));
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"Test"}));
}

TEST_F(EngineCore, ApplicationQuitRunsQuitStepsOnceAndSaves) {
    ObjectHandle a;
    build = [&](Engine& e) {
        a = e.createObject("A");
        e.add<Recorder>(a).label = "a";
    };
    engine->loadSceneNow("Test");
    engine->settings().setInt("k", 3);
    engine->requestQuit();
    frames(1);
    // The frame above has already run the quit steps, so this second call must not run them again.
    engine->applicationQuit();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a quit"), 1);
    // The test never calls save(), so the quit itself has to write the changed value.
    EXPECT_FALSE(hasPending(engine->settings()));
}

TEST(RandomTest, AFixedSeedGivesTheSameNumbersOnEveryPlatform) {
    // Pinned once: a seed and a script replay the same game on any compiler and machine.
    struct Case {
        uint64_t seed;
        uint32_t first[4];
        int ints[3];
        float floats[2];
        Vec3 inSphere;
    };
    const Case cases[] = {
        {1, {3380776849u, 361947764u, 3223725655u, 2781001427u}, {7, -5, 750582}, {0.760592341f, 0.0250535011f},
         {-0.563035846f, 0.0186189413f, -0.394812703f}},
        {42, {1085446021u, 176895750u, 789123591u, 1684778745u}, {2, -5, 183732}, {0.42063266f, -2.56813431f},
         {0.132527828f, 0.380890012f, -0.172024488f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Random raw(c.seed);
        for (uint32_t expected : c.first) EXPECT_EQ(raw.next(), expected);
        // A fresh generator with the same seed, since raw has already moved on. Every call below
        // draws from one sequence, so their order is part of the pinned values.
        Random r(c.seed);
        EXPECT_EQ(r.range(0, 10), c.ints[0]);
        EXPECT_EQ(r.range(-5, 5), c.ints[1]);
        EXPECT_EQ(r.range(0, 1000000), c.ints[2]);
        // The floats are compared exactly, with no tolerance. A result that differs in the last
        // bit could make a replayed game drift apart.
        EXPECT_EQ(r.range(0.0f, 1.0f), c.floats[0]);
        EXPECT_EQ(r.range(-3.0f, 3.0f), c.floats[1]);
        EXPECT_EQ(r.insideUnitSphere(), c.inSphere);
    }
}

TEST(RandomTest, RangesHoldTheirBoundsAndSeedsRepeat) {
    // Both generators share a seed and must be called in the same way, so that each comparison in
    // the loop sees the same point of the sequence.
    Random a(9), b(9);
    bool sawLow = false, sawHighInt = false;
    for (int i = 0; i < 5000; ++i) {
        int n = a.range(0, 3);
        ASSERT_EQ(n, b.range(0, 3));
        ASSERT_GE(n, 0);
        // The upper bound is left out for whole numbers, so range(0, 3) gives 0, 1 or 2. For
        // floats, below, the bound itself is allowed.
        ASSERT_LT(n, 3);
        sawLow |= n == 0;
        sawHighInt |= n == 2;
        float f = a.range(-4.0f, 4.0f);
        ASSERT_EQ(f, b.range(-4.0f, 4.0f));
        ASSERT_GE(f, -4.0f);
        ASSERT_LE(f, 4.0f);
        Vec3 p = a.insideUnitSphere();
        // The result is not needed, but the call keeps b in step with a for the next round.
        b.insideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHighInt);
    // An empty range gives its bound back.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
}  // namespace sky::test

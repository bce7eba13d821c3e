// Every kind of step making every kind of change to the world: the change takes effect at the
// point Engine.h promises and nothing else moves. Worth most under AddressSanitizer, where a
// pass walking freed objects shows at once.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Crosses ten kinds of step with nine kinds of change, 90 cases in all. The fixture registers two
// scenes and aims a file-wide pointer at its own record; loading the first scene builds an actor
// that makes its one change from inside the chosen step and notes how the world looked straight
// afterwards. The test drives frames and input until that has happened, then checks the record,
// the world at the end of the frame, and the world some frames later. The pointer must be set
// before the first scene loads, since a creation step acts during that load.
enum class StepKind { Creation, PerFrame, Press, Release, Timer, RepeatingTimer, TweenCompletion, Routine, BecameInvisible, Destroy };
enum class Change { DestroySelf, DestroyAnother, Instantiate, AddComponent, CancelOwnTimer, CancelByUnknownName, LoadSceneSingle, LoadSceneAdditive, SetTimeScale };

// Supplies the words for test names and failure messages. With no default label in the switch,
// compiler warnings can point at an enumerator that has no name yet.
const char* name(StepKind k) {
    switch (k) {
        case StepKind::Creation: return "Creation";
        case StepKind::PerFrame: return "PerFrame";
        case StepKind::Press: return "Press";
        case StepKind::Release: return "Release";
        case StepKind::Timer: return "Timer";
        case StepKind::RepeatingTimer: return "RepeatingTimer";
        case StepKind::TweenCompletion: return "TweenCompletion";
        case StepKind::Routine: return "Routine";
        case StepKind::BecameInvisible: return "BecameInvisible";
        case StepKind::Destroy: return "Destroy";
    }
    return "?";
}

const char* name(Change c) {
    switch (c) {
        case Change::DestroySelf: return "DestroySelf";
        case Change::DestroyAnother: return "DestroyAnother";
        case Change::Instantiate: return "Instantiate";
        case Change::AddComponent: return "AddComponent";
        case Change::CancelOwnTimer: return "CancelOwnTimer";
        case Change::CancelByUnknownName: return "CancelByUnknownName";
        case Change::LoadSceneSingle: return "LoadSceneSingle";
        case Change::LoadSceneAdditive: return "LoadSceneAdditive";
        case Change::SetTimeScale: return "SetTimeScale";
    }
    return "?";
}

// GoogleTest finds these two by argument-dependent lookup, so they must stay in the namespace of
// the enums.
void PrintTo(StepKind k, std::ostream* os) { *os << name(k); }
void PrintTo(Change c, std::ostream* os) { *os << name(c); }

// Counts its creation and per-frame steps: shows whether a new copy or component runs.
class Marker : public ComponentOf<Marker> {
public:
    int starts = 0, updates = 0;
    void start() override { ++starts; }
    void update() override { ++updates; }
};

// What the acting step saw of the world straight after its change.
struct Seen {
    // A latch: the first act() sets it, later ones return at once, and the test's frame loop ends
    // on it.
    bool acted = false;
    bool inFrame = false;  // acted inside Engine::frame (not while the scene was being built)
    bool selfAlive = false, otherAlive = false, copyAlive = false, componentThere = false;
    std::vector<std::string> scenes;
    float timeScale = 0;
    // In the repeating-timer case this includes the call that is acting, because Tick() counts
    // before it acts.
    int ticksAtAct = 0;
    ObjectHandle copy;
};
// Set from the fixture's constructor to its destructor. act() reads it unchecked, so an actor may
// act only within that time.
Seen* seen = nullptr;

class Actor : public ComponentOf<Actor> {
public:
    StepKind kind = StepKind::Creation;
    Change change = Change::DestroySelf;
    ObjectHandle other, spawnable;
    int ticks = 0;
    bool inFrame = false;

    // Arms the steps that need scheduling; the others wait for the engine's callbacks or for the
    // test's input. Tick is armed in every case, as the timer to cancel or to leave alone. It
    // comes before the switch because a creation step acts right there: armed after its own
    // cancellation, it would go on ticking.
    void start() override {
        Engine& e = engine();
        e.invokeRepeating(*this, "Tick", 0.05, 0.05);
        switch (kind) {
            case StepKind::Creation: act(); break;
            case StepKind::Timer: e.invoke(*this, "Act", 0.05); break;
            case StepKind::TweenCompletion: e.tweens().alpha(e, object(), 0.5f, 0.05f, Ease::Linear, {*this, "Act"}); break;
            case StepKind::Routine: e.startRoutine(*this, later(*this)); break;
            default: break;
        }
    }
    void update() override {
        if (kind == StepKind::PerFrame) act();
    }
    void onPress() override {
        if (kind == StepKind::Press) act();
    }
    void onRelease() override {
        if (kind == StepKind::Release) act();
    }
    void onBecameInvisible() override {
        if (kind == StepKind::BecameInvisible) act();
    }
    void onDestroy() override {
        if (kind == StepKind::Destroy) act();
    }
    void Tick() {
        ++ticks;
        if (kind == StepKind::RepeatingTimer) act();
    }
    void Act() { act(); }
    // The strings given to invoke, invokeRepeating and the tween completion must match these
    // names. The table is static because the returned span only points at it.
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&Actor::Tick>("Tick"), method<&Actor::Act>("Act")};
        return table;
    }
    // A handle field added to this class needs its own line here, or the remap passes it by.
    void remapRefs(const RefRemap& r) override {
        r(other);
        r(spawnable);
    }

private:
    // The coroutine holds only a reference to the actor, so it must not resume once the actor is
    // gone.
    static Routine later(Actor& self) {
        co_await nextFrame();
        self.act();
    }

    // Makes the change once and records the result. The latch, frame flag and tick count are
    // stored before the change, so a step set off by the change itself cannot act again or alter
    // them. The queries after it still use this component, which relies on removals waiting until
    // the step is over.
    void act() {
        if (seen->acted) return;
        Engine& e = engine();
        Seen& s = *seen;
        s.acted = true;
        s.inFrame = inFrame;
        s.ticksAtAct = ticks;
        switch (change) {
            case Change::DestroySelf: e.destroy(object()); break;
            case Change::DestroyAnother: e.destroy(other); break;
            case Change::Instantiate: s.copy = e.instantiate(spawnable, {3, 0, 0}); break;
            // Looking the component up again must give the very object add() returned, so it is
            // attached at once, in the middle of the step.
            case Change::AddComponent: s.componentThere = &e.add<Marker>(object()) == e.component<Marker>(object()); break;
            case Change::CancelOwnTimer: e.cancelInvoke(*this, "Tick"); break;
            case Change::CancelByUnknownName: e.cancelInvoke(*this, "NoSuchTimer"); break;
            case Change::LoadSceneSingle: e.loadSceneNow("Next"); break;
            case Change::LoadSceneAdditive: e.loadSceneNow("Next", LoadMode::Additive); break;
            case Change::SetTimeScale: e.setTimeScale(0.5f); break;
        }
        s.selfAlive = e.alive(object());
        s.otherAlive = e.alive(other);
        s.copyAlive = e.alive(s.copy);
        s.scenes = e.loadedScenes();
        s.timeScale = e.timeScale();
    }
};

using Case = std::tuple<StepKind, Change>;

class MutationTable : public EngineTest, public ::testing::WithParamInterface<Case> {
protected:
    // Only registers the scenes. The test loads "Home" itself, after counting the log lines, so
    // lines written during the load are counted too.
    MutationTable() {
        seen = &record;
        Sprite box = engine->sprites().add({"box", "", 100, 100, 100, false});
        engine->registerScene("Home", [this, box](Engine& e) {
            ObjectHandle cam = e.createObject("Camera");
            e.object(cam)->tag = "MainCamera";
            e.add<Camera>(cam);
            // The marker on the template shows later whether a copy made from it is started and
            // updated.
            ObjectHandle spawnable = e.createTemplate("Spawnable");
            e.add<Marker>(spawnable);
            other = e.createObject("Other");
            actor = e.createObject("Actor");
            e.add<SpriteRenderer>(actor).sprite = box;
            e.add<Collider>(actor);
            Actor& a = e.add<Actor>(actor);
            // These fields are filled in after add() has returned, while start() already switches
            // on the kind, so start() has to run later than this.
            std::tie(a.kind, a.change) = GetParam();
            a.other = other;
            a.spawnable = spawnable;
        });
        engine->registerScene("Next", [](Engine& e) { e.createObject("InNext"); });
    }
    ~MutationTable() override { seen = nullptr; }

    // Null once the actor has been removed, so callers check it or know that the actor stays.
    Actor* actorComponent() const { return engine->component<Actor>(actor); }
    // Runs one frame of 1/60 s with the actor's frame flag raised. The actor is looked up again
    // afterwards because the frame may have removed it.
    void frame() {
        if (Actor* a = actorComponent()) a->inFrame = true;
        engine->frame(1.0 / 60);
        if (Actor* a = actorComponent()) a->inFrame = false;
    }

    Seen record;
    ObjectHandle actor, other;
};

TEST_P(MutationTable, TakesEffectAtItsDocumentedPointAndNothingElseChanges) {
    const auto [kind, change] = GetParam();
    const size_t linesBefore = logLines().size();
    ASSERT_TRUE(engine->loadSceneNow("Home"));
    const Vec2 centre{500, 500};  // the actor sits in the middle of the view
    // Gives up after 120 frames, two seconds of game time, so a step that never comes fails the
    // assertion below instead of hanging. A creation step has acted during the load already, and
    // the loop body is skipped.
    for (int f = 0; f < 120 && !record.acted; ++f) {
        if (kind == StepKind::Press && f == 0) engine->pointerDown(1, centre);
        if (kind == StepKind::Release && f == 0) engine->pointerDown(1, centre);
        if (kind == StepKind::Release && f == 1) engine->pointerUp(1, {0, 0});  // lifts anywhere
        // Frame 0 has run with the actor in view, so moving it 100 units aside makes it go from
        // visible to invisible.
        if (kind == StepKind::BecameInvisible && f == 1) engine->object(actor)->transform.localPosition = {100, 0, 0};
        if (kind == StepKind::Destroy && f == 1) engine->destroy(actor);
        frame();
    }
    ASSERT_TRUE(record.acted);
    // In this case the actor goes whatever the change was, so it is never expected to stay.
    const bool removedByStep = kind == StepKind::Destroy;

    // At once, inside the step: removals and scene loads have not happened yet.
    EXPECT_TRUE(record.selfAlive);
    EXPECT_TRUE(record.otherAlive);
    EXPECT_EQ(record.scenes, (std::vector<std::string>{"Home"}));
    if (change == Change::Instantiate) {
        EXPECT_TRUE(record.copyAlive);
    }
    if (change == Change::AddComponent) {
        EXPECT_TRUE(record.componentThere);
    }
    // Unlike removals and loads, the time scale applies at once. Both 0.5 and 1 are exact as
    // floats, so plain equality works.
    EXPECT_EQ(record.timeScale, change == Change::SetTimeScale ? 0.5f : 1.0f);

    // A creation step ran while the scene was built: its frame end is the next one.
    if (!record.inFrame && kind != StepKind::Destroy) frame();

    // At the end of the frame.
    const bool single = change == Change::LoadSceneSingle;
    std::vector<std::string> scenes{"Home"};
    if (single) scenes = {"Next"};
    if (change == Change::LoadSceneAdditive) scenes = {"Home", "Next"};
    EXPECT_EQ(engine->loadedScenes(), scenes);
    // A timer step that destroys the other object keeps its actor, for example; a single scene
    // load takes it away with "Home".
    const bool selfStays = !single && !removedByStep && change != Change::DestroySelf;
    EXPECT_EQ(engine->alive(actor), selfStays);
    EXPECT_EQ(engine->alive(other), !single && change != Change::DestroyAnother);
    if (change == Change::Instantiate) {
        // An ASSERT, because the next check dereferences a component of the copy.
        ASSERT_EQ(engine->alive(record.copy), !single);
        if (!single) {
            EXPECT_EQ(engine->component<Marker>(record.copy)->starts, 1) << "a copy starts before its frame ends";
        }
    }
    if (change == Change::AddComponent && selfStays) {
        EXPECT_EQ(engine->component<Marker>(actor)->starts, 1);
    }
    // Only the unknown timer name may log, and exactly one line; the other changes must stay
    // silent.
    EXPECT_EQ(logLines().size(), linesBefore + (change == Change::CancelByUnknownName ? 1 : 0));

    // Later frames: timers keep or lose their calls, the time scale holds.
    if (selfStays) {
        Actor& a = *actorComponent();
        const int ticks = a.ticks;
        // Half a second against a 0.05 s timer: about ten ticks at normal speed and five at half
        // speed, so a surviving timer shows either way.
        for (int f = 0; f < 30; ++f) frame();
        if (change == Change::AddComponent) {
            EXPECT_GT(engine->component<Marker>(actor)->updates, 0);
        }
        if (change == Change::CancelOwnTimer) {
            EXPECT_EQ(a.ticks, ticks);
            // Stricter than the check above, as it also covers the rest of the acting frame: a
            // timer that cancels itself on its first tick must still stand at 1 here.
            if (kind == StepKind::RepeatingTimer) {
                EXPECT_EQ(a.ticks, record.ticksAtAct) << "the call that cancelled itself came round again";
            }
        } else {
            EXPECT_GT(a.ticks, ticks);
        }
    }
    if (change == Change::Instantiate && !single) {
        // Needed when the actor is gone, as after a removal step: the 30 frames above were skipped
        // and the copy has yet to get its updates.
        for (int f = 0; f < 3; ++f) frame();
        EXPECT_GT(engine->component<Marker>(record.copy)->updates, 0);
    }
    EXPECT_EQ(engine->timeScale(), change == Change::SetTimeScale ? 0.5f : 1.0f);
}

// A new enumerator is tested only once it is listed here as well.
const StepKind kKinds[] = {StepKind::Creation, StepKind::PerFrame, StepKind::Press, StepKind::Release,
                           StepKind::Timer, StepKind::RepeatingTimer, StepKind::TweenCompletion, StepKind::Routine,
                           StepKind::BecameInvisible, StepKind::Destroy};
const Change kChanges[] = {Change::DestroySelf, Change::DestroyAnother, Change::Instantiate,
                           Change::AddComponent, Change::CancelOwnTimer, Change::CancelByUnknownName,
                           Change::LoadSceneSingle, Change::LoadSceneAdditive, Change::SetTimeScale};

// Names come out like "TimerStep_DestroySelf". GoogleTest wants them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryStep, MutationTable, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kChanges)),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(name(std::get<0>(param.param))) + "Step_" + name(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace sky::test

// Moves that menus, overlays and ads make from inside their steps: each once broke the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Counts its named calls and does whatever the test hands it on each.
class Probe : public ComponentOf<Probe> {
public:
    int ticks = 0;
    int done = 0;
    // Each hook is optional and tested before use, since calling an empty std::function throws.
    std::function<void(Probe&)> onTick, onUpdate, onRemoved;
    void update() override {
        if (onUpdate) onUpdate(*this);
    }
    void onDestroy() override {
        if (onRemoved) onRemoved(*this);
    }
    // Counts before calling the hook, so a call that cancels itself is still counted.
    void Tick() {
        ++ticks;
        if (onTick) onTick(*this);
    }
    void Done() { ++done; }
    // Timers and tween completions reach the probe through these names; a name missing here has no
    // method to answer it.
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&Probe::Tick>("Tick"), method<&Probe::Done>("Done")};
        return table;
    }
};

class WorldSafety : public EngineTest {
protected:
    // Loads "First" straight away, so each test body starts inside a loaded scene; "Second" is
    // there to be switched to.
    WorldSafety() {
        engine->registerScene("First", [](Engine& e) { e.createObject("InFirst"); });
        engine->registerScene("Second", [](Engine& e) { e.createObject("InSecond"); });
        engine->loadSceneNow("First");
    }
    // The engine owns the component: the reference is good only until its object is removed.
    Probe& probe(const std::string& name = "Probe") { return engine->add<Probe>(engine->createObject(name)); }
    size_t logged() const { return logLines().size(); }
};

// Without the cancellation a 0.1 s timer would fire about ten times in this second; only the call
// that cancels may count.
TEST_F(WorldSafety, CancellingARepeatingCallFromInsideItselfStopsIt) {
    Probe& p = probe();
    p.onTick = [](Probe& self) { self.engine().cancelInvoke(self, "Tick"); };
    engine->invokeRepeating(p, "Tick", 0.1, 0.1);
    runFor(1);
    EXPECT_EQ(p.ticks, 1);
}

TEST_F(WorldSafety, CancellingAnUnknownNameCancelsNothingAndLogsOneLine) {
    Probe& p = probe();
    engine->invokeRepeating(p, "Tick", 0.1, 0.1);
    engine->invoke(p, "Done", 0.5);
    const size_t before = logged();
    engine->cancelInvoke(p, "NameThatDoesNotExist");
    EXPECT_EQ(logged(), before + 1);
    runFor(1);
    // Calls fall due at 0.1, 0.2 and so on up to 1.0 s. The last may land on either side of the
    // end through rounding, so nine are enough.
    EXPECT_GE(p.ticks, 9);
    EXPECT_EQ(p.done, 1);
    engine->cancelInvoke(p);  // no name: every call of the component
    runFor(1);
    // A timer still running would have brought the count to about 20 by now.
    EXPECT_LE(p.ticks, 11);
}

TEST_F(WorldSafety, LoadingASceneNowFromAStepWaitsForTheSceneLoadPoint) {
    // Two objects of the scene being replaced: the second still gets its step this frame.
    Probe& first = probe("A");
    Probe& second = probe("B");
    int secondUpdates = 0;
    // The load reports success although the switch itself happens later in the frame.
    first.onUpdate = [](Probe& self) { EXPECT_TRUE(self.engine().loadSceneNow("Second")); };
    second.onUpdate = [&](Probe&) { ++secondUpdates; };
    frames(1);
    EXPECT_EQ(secondUpdates, 1);
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"Second"}));
    EXPECT_TRUE(engine->find("InSecond"));
    EXPECT_FALSE(engine->find("A"));
}

// With C under B under A, hanging A under C would close a loop, and B under itself is the shortest
// loop. Each attempt costs one log line and leaves the parents as they were.
TEST_F(WorldSafety, AParentCycleIsRefusedWithOneLine) {
    ObjectHandle a = engine->createObject("A");
    ObjectHandle b = engine->createObject("B", a);
    ObjectHandle c = engine->createObject("C", b);
    const size_t before = logged();
    engine->setParent(a, c);
    engine->setParent(b, b);
    EXPECT_EQ(logged(), before + 2);
    EXPECT_FALSE(engine->object(a)->transform.parent);
    EXPECT_EQ(engine->object(b)->transform.parent, a);
    engine->setActive(a, false);
    EXPECT_FALSE(engine->activeInHierarchy(c));  // ends: no loop
}

TEST_F(WorldSafety, AComponentForARemovedObjectIsLoggedAndHarmless) {
    ObjectHandle a = engine->createObject("A");
    engine->destroy(a);
    frames(1);
    const size_t before = logged();
    // Even for a dead handle add() returns a component that can be written to, but one that no
    // lookup on the object finds.
    Probe& p = engine->add<Probe>(a);  // a release build must not touch freed memory
    p.ticks = 3;
    EXPECT_EQ(logged(), before + 1);
    EXPECT_EQ(engine->component<Probe>(a), nullptr);
    frames(2);
}

// The added probes fail the test from their first update, so the two frames pass only if none of
// them ever runs. The additions must not keep the object alive either.
TEST_F(WorldSafety, ARemovalStepMayAddAComponentWhichNeverStarts) {
    Probe& p = probe();
    ObjectHandle h = p.object();
    p.onRemoved = [](Probe& self) {
        for (int i = 0; i < 8; ++i) self.engine().add<Probe>(self.object()).onUpdate = [](Probe&) { ADD_FAILURE(); };
    };
    engine->destroy(h);
    frames(2);
    EXPECT_FALSE(engine->alive(h));
}

TEST_F(WorldSafety, ALogSinkMayWriteToTheLog) {
    std::vector<std::string> seen;
    engine->log().addSink([&](std::string_view line) {
        // Stored before the nested write, which puts "first" ahead of the line it causes. The
        // comparison below ends the recursion, as the nested line differs from "first".
        seen.emplace_back(line);
        if (line == "first") engine->log().write("from the sink");
    });
    engine->log().write("first");
    engine->log().write("second");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "from the sink", "second"}));
}

TEST_F(WorldSafety, ATweenCompletionGoesToAComponentHandleThatMayBeGone) {
    Probe& p = probe();
    ObjectHandle mover = engine->createObject("Mover");
    engine->tweens().move(*engine, mover, {1, 0, 0}, 0.2f, Ease::Linear, {p, "Done"});
    runFor(0.3);
    EXPECT_EQ(p.done, 1);

    Probe& gone = probe("Gone");
    engine->tweens().move(*engine, mover, {2, 0, 0}, 0.2f, Ease::Linear, {gone, "Done"});
    // The receiver goes while the tween is under way; the object being moved stays.
    engine->destroy(gone.object());
    frames(1);
    Probe& next = probe("Next");  // may take the freed slot: the completion must not reach it
    runFor(0.3);
    EXPECT_EQ(next.done, 0);
    EXPECT_NEAR(engine->worldPosition(mover).x, 2, 1e-5);  // the tween itself ran on
}

TEST_F(WorldSafety, ATweenCompletionThatNoMethodAnswersIsLoggedWhenAsked) {
    Probe& p = probe();
    const size_t before = logged();
    engine->tweens().alpha(*engine, p.object(), 0, 0.1f, Ease::Linear, {p, "NoSuchMethod"});
    // Checked before any frame has run: the missing method is noticed when the tween is requested,
    // not when it ends.
    EXPECT_EQ(logged(), before + 1);
    runFor(0.2);
    EXPECT_EQ(p.done, 0);
}

}  // namespace
}  // namespace sky::test

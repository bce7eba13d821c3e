// The grown-up gate on its own: what it asks, and what each answer does.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/GrownUpGate.h"
#include "platform/ui/UIText.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Drives the gate by direct calls over the Level scene, without the button that would normally
// bring it up. ask() opens a gate whose callback counts into passed, runs one frame and returns
// the open gate. Each test then ends it through Answer or CloseGate, or checks that none came up,
// and compares passed with what that way out should give.
class Gate : public EngineTest {
protected:
    Gate() {
        registerGame(*engine);
        engine->loadSceneNow("Level");
    }
    GrownUpGate& ask() {
        GrownUpGate::Ask(*engine, [this] { ++passed; });
        frames(1);
        GrownUpGate* g = GrownUpGate::Open(*engine);
        EXPECT_TRUE(g);
        return *g;
    }
    int shown(const GrownUpGate& g, size_t i) { return std::stoi(engine->component<UIText>(g.answers[i])->text); }
    int passed = 0;
};

TEST_F(Gate, EveryDrawHoldsTheSumOnceAmongThreeAndChangesEachTime) {
    std::set<std::string> questions;
    std::set<int> places;
    for (int draw = 0; draw < 300; ++draw) {
        GrownUpGate& g = ask();
        int a = 0, b = 0;
        // sscanf returns 2 when the fixed wording matched and both numbers were read. A failure
        // stops the test here, because a + b would otherwise be checked as 0 + 0.
        ASSERT_EQ(std::sscanf(g.questionText.c_str(), "Ask a grown-up: tap %d + %d", &a, &b), 2) << g.questionText;
        EXPECT_EQ(engine->component<UIText>(g.question)->text, g.questionText);
        const int sums[] = {shown(g, 0), shown(g, 1), shown(g, 2)};
        EXPECT_EQ(std::count(std::begin(sums), std::end(sums), a + b), 1) << g.questionText;
        EXPECT_EQ(sums[g.rightAnswer], a + b);
        EXPECT_EQ(std::set<int>(std::begin(sums), std::end(sums)).size(), 3u) << "three different answers";
        for (int s : sums) EXPECT_GT(s, 0);
        questions.insert(g.questionText);
        places.insert(g.rightAnswer);
        g.CloseGate();
        frames(1);
    }
    EXPECT_GT(questions.size(), 20u) << "new numbers each time";
    EXPECT_EQ(places.size(), 3u) << "the right answer stands in every place";
    EXPECT_EQ(passed, 0);
}

TEST_F(Gate, OnlyTheRightAnswerPassesAndEveryAnswerCloses) {
    struct Case {
        const char* how;
        int passes;
    };
    for (const Case& c : {Case{"right", 1}, Case{"wrong", 0}, Case{"other wrong", 0}, Case{"close", 0}}) {
        passed = 0;
        GrownUpGate& g = ask();
        const std::string how = c.how;
        // The wrong cases step round the three places from the right one: with rightAnswer 2,
        // "wrong" taps (2 + 1) % 3 = 0 and "other wrong" taps (2 + 2) % 3 = 1.
        if (how == "close") g.CloseGate();
        else g.Answer(how == "right" ? g.rightAnswer : (g.rightAnswer + (how == "wrong" ? 1 : 2)) % 3);
        frames(1);
        EXPECT_EQ(passed, c.passes) << c.how;
        EXPECT_FALSE(GrownUpGate::Open(*engine)) << c.how;
        EXPECT_EQ(engine->loadedScenes(), std::vector<std::string>{"Level"}) << c.how << ": the gate's scene goes too";
    }
}

TEST_F(Gate, ASecondAskWhileOpenIsIgnored) {
    GrownUpGate& g = ask();
    int second = 0;
    GrownUpGate::Ask(*engine, [&] { ++second; });
    frames(1);
    g.Answer(g.rightAnswer);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(Gate, WithoutTheGateALinkOpensAtOnce) {
    GrownUpGate::beforeLinks = false;
    ObjectHandle ad = engine->createObject("Ad");
    GrownUpGate::BeforeLink(*engine, ad, [this] { ++passed; });
    // Checked before a frame runs, so the callback has to fire inside BeforeLink itself. The frame
    // after it gives a gate the chance to appear.
    EXPECT_EQ(passed, 1);
    frames(1);
    EXPECT_FALSE(GrownUpGate::Open(*engine));
}

}  // namespace
}  // namespace sky::test

// A balloon's steps, pops and the rules that cost lives.
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "game/GameTest.h"
#include "platform/audio/Audio.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"

namespace sky::test {
namespace {

using Cat = BalloonScript::BalloonCategory;

// A square view from -5 to 5 with one balloon template 1 unit wide.
class BalloonSteps : public EngineTest {
protected:
    // The scene is built from code, so each number the tests expect follows from values set here.
    // Special balloons are switched off, and the single template in `spawner->balloon` is the one
    // `spawnAt` copies. The state is set to Playing by hand after loading, without going through
    // `ChangeGameState`.
    void SetUp() override {
        // 100 source pixels at 100 pixels a unit give a balloon one unit wide. Its half width of
        // 0.5 is what the clamp test takes off the view's edge at 5.
        Sprite one = engine->sprites().add({"one", "", 100, 100, 100, false});
        engine->registerScene("B", [this, one](Engine& e) {
            ObjectHandle cam = e.createObject("Cam");
            e.object(cam)->tag = "MainCamera";
            e.add<Camera>(cam);
            spawner = &e.add<BalloonSpawner>(cam);
            spawner->spawnSpecialBalloons = false;
            e.add<GameManager>(cam);
            tpl = e.createTemplate("Balloon");
            e.object(tpl)->tag = "balloon";
            e.add<SpriteRenderer>(tpl).sprite = one;
            e.add<BalloonScript>(tpl);
            spawner->balloon = {tpl};
        });
        engine->loadSceneNow("B");
        engine->setTimeScale(1);
        BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
    }
    // Sets the speed in both places, the static start value and the manager in the scene, before
    // the copy exists, so its first step already uses it. The value works as the length of a step
    // in seconds: 1 moves one unit in a second, 2 takes two. `flushStarts` runs the new balloon's
    // start at once, so the time a test then runs counts from the first step.
    ObjectHandle spawnAt(Vec3 p, float speed = 1) {
        GameManager::startSpeed = speed;
        engine->component<GameManager>(engine->mainCameraObject())->speed = speed;
        ObjectHandle b = engine->instantiate(tpl, p);
        engine->flushStarts();
        return b;
    }
    BalloonSpawner* spawner = nullptr;
    ObjectHandle tpl;
};

TEST_F(BalloonSteps, StepsZigZagOneUnitUpAndClampToTheView) {
    ObjectHandle b = spawnAt({4.2f, 0, 0});
    runFor(1.0);
    Vec3 p = engine->worldPosition(b);
    EXPECT_NEAR(p.x, 4.5f, 1e-4);  // 4.2 + 1 clamped to 5 - 0.5
    EXPECT_NEAR(p.y, 1.0f, 1e-4);
    runFor(0.5 + 1.0 + 0.05);  // the wait, then the next step, to the left
    p = engine->worldPosition(b);
    // The second step starts from the clamped place, not from where an unclamped step would have
    // ended: 4.5 - 1 = 3.5, while 5.2 - 1 would give 4.2.
    EXPECT_NEAR(p.x, 3.5f, 1e-4);
    EXPECT_NEAR(p.y, 2.0f, 1e-4);
}

TEST_F(BalloonSteps, EachStepTiltsTowardsItsSideAndStandsUpAgain) {
    ObjectHandle b = spawnAt({0, 0, 0}, 2);
    engine->component<BalloonScript>(b)->direction = -1;
    // Restart the first step with direction -1.
    engine->tweens().cancel(b);
    // The balloon's start has already begun a step with its old direction. That tween has to be
    // cancelled first, or two steps would move and turn the same balloon together.
    engine->component<BalloonScript>(b)->MoveBalloon();
    // At speed 2 a step lasts two seconds, so one second is its middle, where the tilt is
    // greatest. The further 1.05 seconds pass its end, where the balloon is upright again.
    runFor(1.0);
    EXPECT_NEAR(engine->worldRotation(b).zDegrees(), -10.0f, 0.05f);
    runFor(1.05);
    EXPECT_NEAR(engine->worldRotation(b).zDegrees(), 0.0f, 0.05f);
}

// Each row is one step of one unit in a view whose top is at 5. A start at 4.0 ends on 5.0, which
// does not count as above; 4.2 ends on 5.2, which does, but only with `level2` set.
struct TopEdgeCase {
    const char* name;
    float startY;
    bool level2;
    int livesLost;
};

class TopEdge : public BalloonSteps, public ::testing::WithParamInterface<TopEdgeCase> {};

TEST_P(TopEdge, OnlyLevelTwoStepsThatEndAboveTheTopCostALife) {
    const auto c = GetParam();
    // The flag is static and is set before the spawn, so the whole step runs under the rule being
    // checked.
    GameManager::isLevel2 = c.level2;
    spawnAt({0, c.startY, 0});
    // Just past the end of the one-second step and well inside the wait after it, so exactly one
    // step has been judged.
    runFor(1.01);
    EXPECT_EQ(3 - spawner->livesLeft(), c.livesLost);
}

INSTANTIATE_TEST_SUITE_P(Table, TopEdge,
                         ::testing::Values(TopEdgeCase{"EndsOnTheEdge", 4.0f, true, 0},
                                           TopEdgeCase{"EndsAboveIt", 4.2f, true, 1},
                                           TopEdgeCase{"EndsAboveItNotLevelTwo", 4.2f, false, 0},
                                           TopEdgeCase{"WellInside", 2.0f, true, 0}),
                         CaseName());

TEST_F(BalloonSteps, OutsideLevelTwoAndChallengeABalloonNeverCostsALife) {
    // Steps of 0.2 seconds carry the balloon from 3 to 6 in three moves, beyond 5.5, where its
    // lower edge clears the top of the view. Ten seconds leave ample room for the waits between
    // them.
    ObjectHandle b = spawnAt({0, 3, 0}, 0.2f);
    runFor(10);
    EXPECT_FALSE(engine->alive(b)) << "removed once it left the view";
    EXPECT_EQ(spawner->livesLeft(), 3);
}

class Pops : public PlayScene {
protected:
    // Copies a template straight into the scene, past the spawner's draw and placement, so a test
    // picks the kind and the spot. Starts are flushed so that the balloon is set up before the
    // first tap.
    ObjectHandle spawnKind(ObjectHandle tpl, Vec3 p = {0, 0, 0}) {
        ObjectHandle b = engine->instantiate(tpl, p);
        engine->flushStarts();
        return b;
    }
};

// The score before matters only to the multiplier, which doubles it: 35 becomes 70 and 0 stays 0.
// A bomb leaves its 20 untouched.
struct PopCase {
    const char* name;
    Cat category;
    int scoreBefore;
    int scoreAfter;
};

class PopScores : public Pops, public ::testing::WithParamInterface<PopCase> {};

TEST_P(PopScores, ARightPopScoresByCategoryAndLeavesBurstAndMarker) {
    const auto c = GetParam();
    load();
    dismissOverlay();
    // Written directly instead of through `AddScore`, so the pop is the only scoring call in the
    // test.
    spawner->score = c.scoreBefore;
    ObjectHandle tpl = c.category == Cat::simple            ? spawner->balloon[1]
                       : c.category == Cat::tenPlus         ? spawner->plusTenBalloon
                       : c.category == Cat::scoreMultiplier ? spawner->smBalloon
                                                            : spawner->bombBalloon;
    ObjectHandle b = spawnKind(tpl);
    Color colour = engine->spriteRenderer(tpl)->color;  // the kind's; the picture is drawn in its own colours
    tapWorld(engine->worldPosition(b));
    runFor(0.1);
    EXPECT_EQ(spawner->score, c.scoreAfter);
    ObjectHandle burst = engine->find("Explosion");
    ASSERT_TRUE(burst);
    Color tint = engine->spriteRenderer(burst)->color;
    // Alpha is set to 1 on both sides, so only red, green and blue are compared and the burst's
    // own transparency at this moment has no say.
    EXPECT_EQ((Color{tint.r, tint.g, tint.b, 1}), (Color{colour.r, colour.g, colour.b, 1}));
    EXPECT_TRUE(engine->find("Point"));
    // The score and the burst come first; the balloon itself is gone one frame later.
    frames(1);
    EXPECT_FALSE(engine->alive(b));
    runFor(0.75);
    EXPECT_FALSE(engine->find("Explosion")) << "the burst removes itself";
    EXPECT_FALSE(engine->find("Point")) << "the marker removes itself";
}

INSTANTIATE_TEST_SUITE_P(Table, PopScores,
                         ::testing::Values(PopCase{"Simple", Cat::simple, 0, 5}, PopCase{"TenPlus", Cat::tenPlus, 0, 10},
                                           PopCase{"MultiplierDoubles", Cat::scoreMultiplier, 35, 70},
                                           PopCase{"MultiplierOfNothing", Cat::scoreMultiplier, 0, 0},
                                           PopCase{"Bomb", Cat::bomb, 20, 20}),
                         CaseName());

TEST_F(Pops, APopPlaysItsSoundAtFullVolume) {
    load();
    dismissOverlay();
    // The cast reaches the recorded one-shots and voices that the plain audio interface does not
    // offer. The assertion stops the test before a null pointer is used if another backend is in
    // place.
    auto* silent = dynamic_cast<SilentAudio*>(&engine->audio());
    ASSERT_NE(silent, nullptr);
    spawner->SetMusicState(false);
    ObjectHandle b = spawnKind(spawner->balloon[0]);
    tapWorld(engine->worldPosition(b));
    runFor(0.15);
    ASSERT_EQ(silent->oneShots.size(), 1u);
    EXPECT_EQ(silent->oneShots[0].volume, 1.0f);
    EXPECT_EQ(silent->voices.at(0).volume, 0.0f) << "the music switch touches only the music";
}

TEST_F(Pops, APressTwiceWithinThePopScoresOnce) {
    load();
    dismissOverlay();
    ObjectHandle b = spawnKind(spawner->balloon[0]);
    Vec3 at = engine->worldPosition(b);
    tapWorld(at);  // two frames pass: the pop is under way
    // Guards the premise of the test: the score must still be 0 here, or the second tap would not
    // fall inside a running pop.
    ASSERT_EQ(spawner->score, 0);
    tapWorld(at);  // presses the popping balloon again
    runFor(0.2);
    EXPECT_EQ(spawner->score, 5);
    EXPECT_FALSE(engine->alive(b));
    // No balloon from the spawn timer can disturb this count, since the first one comes a full
    // second after the overlay is dismissed.
    EXPECT_EQ(engine->findAllWithTag("balloon").size(), 0u);
}

TEST_F(Pops, PopsWaitWhileTimeStandsStill) {
    load();
    dismissOverlay();
    ObjectHandle b = spawnKind(spawner->balloon[0]);
    // Only the clock is stopped; the state stays Playing and no overlay covers the balloon. The
    // press is therefore taken, but the pop's delay runs on scaled time and scores only after the
    // scale is back at 1.
    engine->setTimeScale(0);
    tapWorld(engine->worldPosition(b));
    frames(60);
    EXPECT_EQ(spawner->score, 0);
    engine->setTimeScale(1);
    runFor(0.15);
    EXPECT_EQ(spawner->score, 5);
}

class Challenge : public Pops {
protected:
    // The mode is held in two static flags on two classes, with different spellings. Both are set
    // before `load()`, so the scene starts with them in agreement.
    void loadChallenge() {
        BalloonSpawner::isChallangeMode = true;
        GameManager::isChallengeMode = true;
        load();
        dismissOverlay();
    }
    // The target is read from the header picture at run time, so the tests hold for whichever kind
    // the scene shows.
    std::string target() { return balloonScript(spawner->balloonToPopGO)->balloonName; }
    // Searches the spawner's current list and returns an empty handle when no name matches. A test
    // that replaces `spawner->balloon` must look its templates up beforehand.
    ObjectHandle templateNamed(const std::string& name) {
        for (ObjectHandle t : spawner->balloon)
            if (balloonScript(t)->balloonName == name) return t;
        return {};
    }
    ObjectHandle otherKind() {
        for (ObjectHandle t : spawner->balloon)
            if (balloonScript(t)->balloonName != target()) return t;
        return {};
    }
};

TEST_F(Challenge, TheHeaderShowsATargetAndTheArrowStaysUntilTheFirstRightPop) {
    loadChallenge();
    EXPECT_TRUE(engine->activeInHierarchy(spawner->balloonToPopGO));
    EXPECT_TRUE(engine->find("Arrow"));
    std::string line = "Balloon To Pop " + target();
    auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());

    ObjectHandle right = spawnKind(templateNamed(target()));
    tapWorld(engine->worldPosition(right));
    runFor(0.15);
    EXPECT_EQ(spawner->score, 5);
    EXPECT_FALSE(engine->find("Arrow"));
    // A right pop also opens the window during which an escaping target costs no life.
    EXPECT_TRUE(spawner->isBalloonPopEarly);
}

TEST_F(Challenge, WrongPopsCostALifeOnlyForSimpleBalloons) {
    loadChallenge();
    ObjectHandle wrong = spawnKind(otherKind());
    tapWorld(engine->worldPosition(wrong));
    runFor(0.15);
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(spawner->score, 0);
    ObjectHandle ten = spawnKind(spawner->plusTenBalloon);
    tapWorld(engine->worldPosition(ten));
    runFor(0.15);
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(spawner->score, 0);
}

TEST_F(Challenge, EveryThirdSpawnAtTheLatestIsOfTheTargetKind) {
    loadChallenge();
    // Force draws of other kinds: keep only non-target templates in the draw.
    std::string t = target();
    std::vector<ObjectHandle> others;
    for (ObjectHandle h : spawner->balloon)
        if (balloonScript(h)->balloonName != t) others.push_back(h);
    // With the target's template out of the list, a plain draw cannot produce it. A target among
    // the names can then come only from the substitution.
    spawner->balloon = others;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        spawner->SpawnSimpleBalloon();
        // The last entry is taken as the balloon just spawned. No time runs in this loop, so the
        // spawn timer cannot slip one in between.
        names.push_back(balloonScript(balloons().back())->balloonName);
    }
    EXPECT_NE(names[0], t);
    EXPECT_NE(names[1], t);
    EXPECT_EQ(names[2], t);
    EXPECT_NE(names[3], t);
    EXPECT_NE(names[4], t);
    EXPECT_EQ(names[5], t);
    EXPECT_EQ(spawner->spawnsSinceSubstitution(), 0);
}

TEST_F(Challenge, AnEscapedTargetCostsALifeUnlessTheWindowIsOpen) {
    loadChallenge();
    // The higher start makes this balloon leave ahead of the second. Its escape takes the lives
    // from 3 to 2 and opens the window, under which the second leaves for free.
    ObjectHandle first = spawnKind(templateNamed(target()), {0, 4.9f, 0});
    ObjectHandle second = spawnKind(templateNamed(target()), {1, 3.6f, 0});
    runFor(4);
    EXPECT_FALSE(engine->alive(first));
    EXPECT_FALSE(engine->alive(second));
    EXPECT_EQ(lives(), 2) << "the first escape opened the window for the second";
}

TEST_F(PlayScene, WithoutChallengeTheHeaderIsHiddenAndTheArrowGone) {
    load();
    EXPECT_FALSE(engine->activeInHierarchy(spawner->balloonHeader));
    EXPECT_FALSE(engine->activeInHierarchy(spawner->balloonToPopGO));
    EXPECT_FALSE(engine->activeInHierarchy(spawner->targetBalloonTxt));
    // The header parts are hidden as soon as the scene is loaded, but the arrow is removed, which
    // takes a frame to show.
    frames(1);
    EXPECT_FALSE(engine->find("Arrow"));
    EXPECT_EQ(spawner->spawnsSinceSubstitution(), 0);
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

TEST_F(Challenge, TheWindowClosesFiveSecondsAfterTheFirstOfTwoOpenings) {
    loadChallenge();
    spawner->ChangeBalloonPopDuration();
    // On a clock from the first opening, the second comes at 3 s. The window is still open at 4.9
    // s, shut at 5.1 s, and the second opening's own closing call at 8 s finds it shut already.
    runFor(3);
    spawner->ChangeBalloonPopDuration();
    runFor(1.9);
    EXPECT_TRUE(spawner->isBalloonPopEarly);
    runFor(0.2);
    EXPECT_FALSE(spawner->isBalloonPopEarly) << "the first opening's closing call is not postponed";
    runFor(3);
    EXPECT_FALSE(spawner->isBalloonPopEarly) << "the second closing call changes nothing";
}

TEST_F(Challenge, ASpawnOfTheTargetKindCountsAndTheNextOtherIsSubstituted) {
    loadChallenge();
    const std::string t = target();
    // Both handles are fetched now because `spawnFrom` overwrites the list that the two lookups
    // search.
    const ObjectHandle other = otherKind(), same = templateNamed(t);
    // A list of one template leaves the draw no choice, so each call decides which kind is drawn
    // and returns the name of what really appeared.
    auto spawnFrom = [&](ObjectHandle tpl) {
        spawner->balloon = {tpl};
        spawner->SpawnSimpleBalloon();
        return balloonScript(balloons().back())->balloonName;
    };
    EXPECT_NE(spawnFrom(other), t);
    EXPECT_NE(spawnFrom(other), t);
    EXPECT_EQ(spawner->spawnsSinceSubstitution(), 2);
    EXPECT_EQ(spawnFrom(same), t);
    EXPECT_EQ(spawner->spawnsSinceSubstitution(), 3) << "drawn as the target: counted, not reset";
    // The counter stands at 3 and another kind is drawn, so the target's kind takes its place and
    // the count returns to 0. The target drawn just before did not restart it.
    EXPECT_EQ(spawnFrom(other), t);
    EXPECT_EQ(spawner->spawnsSinceSubstitution(), 0);
    ObjectHandle b = balloons().back();
    EXPECT_EQ(engine->spriteRenderer(b)->sprite, engine->spriteRenderer(spawner->balloonToPopGO)->sprite);
    EXPECT_EQ(engine->spriteRenderer(b)->color, engine->spriteRenderer(other)->color) << "keeps its own colour";
}

TEST_F(Challenge, AnEscapeOfAnotherKindCostsNothingButOpensTheWindow) {
    loadChallenge();
    ObjectHandle b = spawnKind(otherKind(), {0, 4.9f, 0});
    runFor(2);
    EXPECT_FALSE(engine->alive(b));
    // Only the target's kind costs a life by escaping; the window opens for either.
    EXPECT_EQ(lives(), 3);
    EXPECT_TRUE(spawner->isBalloonPopEarly);
}

TEST_F(Challenge, ThePictureOfTheTargetTakesNoPresses) {
    loadChallenge();
    tapWorld(engine->worldPosition(spawner->balloonToPopGO));
    runFor(0.2);
    EXPECT_EQ(spawner->score, 0);
    EXPECT_TRUE(engine->alive(spawner->balloonToPopGO));
}

}  // namespace
}  // namespace sky::test

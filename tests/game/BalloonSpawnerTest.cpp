// Score, lives, the state machine and spawning in the play scene.
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "game/GameTest.h"
#include "platform/render/Camera.h"

namespace sky::test {
namespace {

using GS = BalloonSpawner::GameStates;

TEST_F(PlayScene, StartsBehindTheOverlayAndSpawnsOneSecondAfterItIsDismissed) {
    load();
    EXPECT_EQ(BalloonSpawner::currentState, GS::Paused);
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_EQ(spawner->score, 0);
    EXPECT_EQ(lives(), 3);
    frames(300);  // time stands still behind the overlay
    EXPECT_TRUE(balloons().empty());
    dismissOverlay();
    EXPECT_FALSE(engine->findWithTag("HTP"));
    EXPECT_EQ(engine->timeScale(), 1.0f);
    runFor(0.95);
    EXPECT_TRUE(balloons().empty());
    runFor(0.1);
    EXPECT_EQ(balloons().size(), 1u);
    runFor(2.0);
    EXPECT_EQ(balloons().size(), 3u);  // one every startInterval
}

TEST_F(PlayScene, ResetGameTwiceByMessageKeepsOneSpawnTimer) {
    load();
    dismissOverlay();
    ObjectHandle cam = engine->mainCameraObject();
    engine->sendMessage(cam, "ResetGame");
    engine->sendMessage(cam, "ResetGame");
    runFor(2.5);
    EXPECT_EQ(balloons().size(), 2u);  // at 1 s and 2 s, as after a single reset
}

TEST_F(PlayScene, SpawnTimerSpawnsNothingWhilePausedOrOver) {
    load();
    dismissOverlay();
    for (GS state : {GS::Paused, GS::Over}) {
        BalloonSpawner::currentState = state;
        size_t before = balloons().size();
        runFor(3);
        EXPECT_EQ(balloons().size(), before);
    }
}

struct Transition {
    const char* name;
    GS from, to;
    float timeScaleBefore;
    float timeScaleAfter;
    bool overlayCreated;
    bool gameOverScheduled;
};

class StateMachine : public PlayScene, public ::testing::WithParamInterface<Transition> {};

TEST_P(StateMachine, FollowsTheTransitionTable) {
    const Transition t = GetParam();
    load();
    dismissOverlay();
    frames(2);
    engine->setTimeScale(t.timeScaleBefore);
    BalloonSpawner::currentState = t.from;
    ObjectHandle before = spawner->overlay();
    size_t logLines = engine->log().lines().size();
    spawner->ChangeGameState(t.to);
    EXPECT_EQ(engine->log().lines().at(logLines), BalloonSpawner::stateName(t.to));
    EXPECT_EQ(BalloonSpawner::currentState, t.to);
    EXPECT_EQ(engine->timeScale(), t.timeScaleAfter);
    EXPECT_EQ(spawner->overlay() != before, t.overlayCreated);
    const Method* show = findMethod(spawner->methods(), "ShowGameOver");
    EXPECT_EQ(engine->timers().isScheduled(spawner->handle(), show), t.gameOverScheduled);
}

INSTANTIATE_TEST_SUITE_P(Table, StateMachine,
                         ::testing::Values(Transition{"PlayingToPlaying", GS::Playing, GS::Playing, 0.5f, 1, false, false},
                                           Transition{"PlayingToPaused", GS::Playing, GS::Paused, 1, 0, true, false},
                                           Transition{"PlayingToOver", GS::Playing, GS::Over, 1, 1, false, true},
                                           Transition{"PausedToPlaying", GS::Paused, GS::Playing, 0, 1, false, false},
                                           Transition{"PausedToPaused", GS::Paused, GS::Paused, 0, 0, false, false},
                                           Transition{"PausedToOver", GS::Paused, GS::Over, 0, 0, false, false},
                                           Transition{"OverToPlaying", GS::Over, GS::Playing, 0.5f, 0.5f, false, false},
                                           Transition{"OverToPaused", GS::Over, GS::Paused, 1, 1, false, false}),
                         CaseName());

TEST_F(PlayScene, PauseOpensTheOverlayAndResumeRemovesIt) {
    load();
    dismissOverlay();
    spawner->ChangeGameState(GS::Paused);
    ObjectHandle overlay = spawner->overlay();
    EXPECT_TRUE(engine->alive(overlay));
    spawner->ChangeGameState(GS::Playing);
    frames(1);
    EXPECT_FALSE(engine->alive(overlay));
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(PlayScene, ThirdLostLifeEndsTheGameAndTheNextTimerPassShowsThePanel) {
    load();
    dismissOverlay();
    runFor(3.2);
    ASSERT_FALSE(balloons().empty());
    spawner->AddLives(-1);
    spawner->AddLives(-1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Playing);
    spawner->AddLives(-1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Over);
    EXPECT_EQ(engine->log().lines().back(), "Over");
    spawner->AddLives(-1);  // before the panel: the display gets -1, nothing else changes
    EXPECT_EQ(lives(), -1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Over);
    EXPECT_FALSE(engine->find("GameOverPanel"));
    frames(2);
    EXPECT_TRUE(engine->find("GameOverPanel"));
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(engine->timeScale(), 1.0f);
    runFor(3);
    EXPECT_TRUE(balloons().empty()) << "the timer fires on but spawns nothing in Over";
}

TEST_F(PlayScene, BestScoreIsStoredTheMomentItIsPassedAndSurvivesARestart) {
    engine->settings().setInt("MaxScore", 40);
    engine->settings().save();
    load();
    EXPECT_EQ(spawner->maxScore, 40);
    spawner->AddScore(40);
    EXPECT_EQ(spawner->maxScore, 40);  // reaching the best is not passing it
    spawner->AddScore(5);
    EXPECT_EQ(spawner->maxScore, 45);
    EXPECT_EQ(engine->settings().getInt("MaxScore"), 45);
    EXPECT_FALSE(engine->settings().hasPending()) << "written at once";
    restart();
    EXPECT_EQ(engine->settings().getInt("MaxScore"), 45);
}

TEST_F(PlayScene, CleanUpByTagSparesTheFirstTemplateOnly) {
    load();
    dismissOverlay();
    // A template that stands in the scene and carries the tag: the first survives, others go.
    ObjectHandle first = engine->createObject("FirstKind");
    engine->get(first)->tag = "balloon";
    ObjectHandle second = engine->createObject("SecondKind");
    engine->get(second)->tag = "balloon";
    spawner->balloon[0] = first;
    spawner->DestroyObjectsWithTag("balloon");
    frames(1);
    EXPECT_TRUE(engine->alive(first));
    EXPECT_FALSE(engine->alive(second));
}

TEST_F(PlayScene, QuittingStoresMsLoad) {
    load();
    dismissOverlay();
    engine->applicationQuit();
    restart();
    EXPECT_EQ(engine->settings().getInt("msLoad"), 1);
}

// Placement in a view from -5 to 5 (a square screen), with templates of known width.
class Placement : public EngineTest {};

TEST_F(Placement, NewBalloonsStartJustBelowTheViewWithinItsEdges) {
    Sprite wide = engine->sprites().add({"wide", "", 200, 300, 100, false});  // 2 x 3 units
    BalloonSpawner* spawner = nullptr;
    engine->registerScene("P", [&](Engine& e) {
        ObjectHandle cam = e.createObject("Cam");
        e.get(cam)->tag = "MainCamera";
        e.add<Camera>(cam);
        spawner = &e.add<BalloonSpawner>(cam);
        e.add<GameManager>(cam);
        ObjectHandle tpl = e.createTemplate("Wide");
        e.add<SpriteRenderer>(tpl).sprite = wide;
        e.get(tpl)->tag = "balloon";
        spawner->balloon = {tpl};
        spawner->plusTenBalloon = tpl;
        spawner->spawnSpecialBalloons = false;
    });
    engine->loadSceneNow("P");
    float simpleMin = 99, simpleMax = -99, specialMin = 99, specialMax = -99;
    for (int i = 0; i < 400; ++i) {
        spawner->SpawnSimpleBalloon();
        spawner->SpawnTenPlusBalloon();
    }
    auto all = engine->findAllWithTag("balloon");
    ASSERT_EQ(all.size(), 800u);
    for (size_t i = 0; i < all.size(); ++i) {
        Vec3 p = engine->worldPosition(all[i]);
        EXPECT_FLOAT_EQ(p.y, -6.5f);
        float& lo = i % 2 == 0 ? simpleMin : specialMin;
        float& hi = i % 2 == 0 ? simpleMax : specialMax;
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_GE(simpleMin, -4.0f);
    EXPECT_LE(simpleMax, 4.0f);
    EXPECT_LT(simpleMin, -3.9f);
    EXPECT_GT(simpleMax, 3.9f);
    EXPECT_GE(specialMin, -3.7f);
    EXPECT_LE(specialMax, 3.7f);
    EXPECT_LT(specialMin, -3.6f);
    EXPECT_GT(specialMax, 3.6f);
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

TEST_F(PlayScene, ThePanelsButtonsResumeAndPlayAgain) {
    load();
    dismissOverlay();
    spawner->ChangeGameState(BalloonSpawner::GameStates::Paused);
    frames(1);
    ObjectHandle resume = engine->find("ResumeButton");
    ASSERT_TRUE(resume);
    tapWorld(engine->worldPosition(resume));
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Playing);
    EXPECT_FALSE(engine->find("PauseOverlay"));
    EXPECT_EQ(engine->timeScale(), 1.0f);

    spawner->AddScore(15);
    spawner->AddLives(-3);
    frames(2);
    ObjectHandle again = engine->find("PlayAgainButton");
    ASSERT_TRUE(again);
    tapWorld(engine->worldPosition(again));
    frames(1);
    spawner = BalloonSpawner::find(*engine);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->score, 0);
    EXPECT_EQ(spawner->livesLeft(), 3);
    EXPECT_EQ(spawner->maxScore, 15);
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused) << "behind a new how-to-play card";
    EXPECT_TRUE(engine->findWithTag("HTP"));
}

}  // namespace
}  // namespace sky::test

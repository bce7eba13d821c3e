// Game set-up by level, the how-to-play overlay and the difficulty ramp.
#include <gtest/gtest.h>

#include "support/CaseName.h"
#include "support/TimersTestAccess.h"
#include "game/GameTest.h"
#include "game/LivesDisplayScript.h"

namespace sky::test {
namespace {

// Loads the real play scene and checks how the static choices made beforehand shape the game:
// which overlay appears, whether hearts are shown and how fast balloons step. The order is flags
// and start speed first, then load, then a tap on the overlay, because scene time stands at 0
// until that tap. After it the tests run seconds of play and read the manager, the spawner and the
// balloons.
struct RampCase {
    const char* name;
    float startSpeed;
    std::vector<float> speedsEvery30s;  // speed after 0, 30, 60, ... seconds of play
};

class Ramp : public PlayScene, public ::testing::WithParamInterface<RampCase> {};

TEST_P(Ramp, ShortensTheStepEvery30SecondsUntilItStops) {
    const auto c = GetParam();
    GameManager::startSpeed = c.startSpeed;
    load();
    dismissOverlay();
    spawner->ChangeGameState(BalloonSpawner::GameStates::Over);  // keep the scene light
    for (float expected : c.speedsEvery30s) {
        // Checked before time runs, so the first entry is the speed at 0 s. The run after the last
        // entry gives the ramp time to end before the timer is looked up.
        EXPECT_FLOAT_EQ(manager->speed, expected);
        // With exactly 30 s, lateness would add up and a later check could read the speed before
        // its step.
        runFor(30.05);  // a step is scheduled from the frame that ran the last one
    }
    const Method* ramp = findMethod(manager->methods(), "IncreaseDifficulty");
    EXPECT_FALSE(TimersTestAccess::isScheduled(*engine, manager->handle(), ramp)) << "the ramp ended";
}

INSTANTIATE_TEST_SUITE_P(Table, Ramp,
                         ::testing::Values(RampCase{"AlreadyAtTheFloor", 0.5f, {0.5f, 0.5f}},
                                           RampCase{"FromTwoSeconds", 2.0f, {2.0f, 1.5f, 1.0f, 0.5f, 0.5f}},
                                           RampCase{"StopsBelowTheFloor", 0.7f, {0.7f, 0.2f, 0.2f}}),
                         CaseName());

TEST_F(PlayScene, NewBalloonsTakeTheSpeedOfTheirMoment) {
    GameManager::startSpeed = 2;
    load();
    dismissOverlay();
    runFor(1.05);
    // Exactly one balloon exists by now, and it dates from well before the first ramp step at 30
    // s.
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_FLOAT_EQ(balloonScript(balloons()[0])->speed, 2.0f);
    runFor(30);
    // Balloons from before the ramp step keep their speed; new ones take the shorter step.
    EXPECT_FLOAT_EQ(balloonScript(balloons().front())->speed, 2.0f);
    // At about 31 s the ramp has stepped once, from 2.0 to 1.5. Front and back of the list are
    // taken as the oldest and newest balloon.
    EXPECT_FLOAT_EQ(balloonScript(balloons().back())->speed, 1.5f);
}

struct LevelCase {
    const char* name;
    // Level 2 stands before level 1 here, the reverse of setMode's parameters: {false, true,
    // false} is level 2. All three are bools, so a swap would compile without a word.
    bool challenge, level2, level1;
    const char* overlay;
    bool livesShown;
};

class Levels : public PlayScene, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, TheFlagsChooseTheOverlayAndTheLivesDisplay) {
    const auto c = GetParam();
    setMode(c.challenge, c.level1, c.level2);
    load();
    frames(1);
    ObjectHandle htp = engine->findWithTag("HTP");
    ASSERT_TRUE(htp);
    EXPECT_EQ(engine->object(htp)->name, c.overlay);
    EXPECT_EQ(bool(engine->find("LivesDisplay")), c.livesShown);
}

// The last row sets both levels: level 2 decides the overlay, yet level 1 still takes the hearts
// away, so the two choices are made independently.
INSTANTIATE_TEST_SUITE_P(Table, Levels,
                         ::testing::Values(LevelCase{"NoChoice", false, false, false, "HowToPlayLevel1", true},
                                           LevelCase{"LevelOne", false, false, true, "HowToPlayLevel1", false},
                                           LevelCase{"LevelTwo", false, true, false, "HowToPlayLevel2", true},
                                           LevelCase{"Challenge", true, false, false, "HowToPlayChallenge", true},
                                           LevelCase{"LevelOneAndTwo", false, true, true, "HowToPlayLevel2", false}),
                         CaseName());

TEST_F(PlayScene, WithNoLevelFlagTheHeartsStayFullWhileBalloonsGetAway) {
    // The level 2 run is the control. Without it, full hearts in the other run could simply mean
    // that no balloon had escaped.
    for (bool level2 : {true, false}) {
        SCOPED_TRACE(level2 ? "level 2" : "no flag");
        restart();
        setMode(false, false, level2);
        load();
        dismissOverlay();
        runFor(20);  // nothing is tapped: every balloon gets away over the top
        ObjectHandle hearts = engine->find("LivesDisplay");
        ASSERT_TRUE(hearts);
        if (level2) {
            EXPECT_LT(lives(), 3) << "escapes cost lives here, so the run did let balloons get away";
            continue;
        }
        // The count and the drawn hearts are checked separately, as one could change without the
        // other.
        EXPECT_EQ(lives(), 3);
        const auto* display = engine->component<LivesDisplayScript>(hearts);
        ASSERT_TRUE(display);
        for (ObjectHandle r : display->renderers)
            EXPECT_EQ(engine->spriteRenderer(r)->sprite, display->lifeRemainingSprite);
    }
}

TEST_F(PlayScene, TheOverlayIgnoresPressesUnlessTheGameIsPaused) {
    load();
    ObjectHandle htp = engine->findWithTag("HTP");
    // Set directly rather than through ChangeGameState, so time stays at 0 and the state alone
    // differs. That shows the overlay looks at the state, not at the time scale.
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
    tapWorld(engine->worldPosition(htp));
    EXPECT_TRUE(engine->alive(htp));
    EXPECT_EQ(engine->timeScale(), 0.0f);
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Paused;
    tapWorld(engine->worldPosition(htp));
    EXPECT_FALSE(engine->alive(htp));
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

}  // namespace
}  // namespace sky::test

// Score, lives, the state machine and spawning in the play scene.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <set>

#include "support/CaseName.h"
#include "support/TimersTestAccess.h"
#include "game/GameTest.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/render/Camera.h"
#include "support/SettingsProbe.h"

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
    // The two checks close in on the first spawn: none at 0.95 s, one at 1.05 s. Two more seconds
    // reach 3.05 s, with spawns at 1, 2 and 3.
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
    // Sent by name, as a scene object would do it. Each reset has to replace the spawn timer; a
    // second timer left running would double the count to four by 2.5 s.
    engine->sendMessage(cam, "ResetGame");
    engine->sendMessage(cam, "ResetGame");
    runFor(2.5);
    EXPECT_EQ(balloons().size(), 2u);  // at 1 s and 2 s, as after a single reset
}

TEST_F(PlayScene, SpawnTimerSpawnsNothingWhilePausedOrOver) {
    load();
    dismissOverlay();
    for (GS state : {GS::Paused, GS::Over}) {
        // Assigned directly, so the time scale stays at 1 and the timer goes on firing. What holds
        // the balloons back is then the state alone, not a stopped clock.
        BalloonSpawner::currentState = state;
        size_t before = balloons().size();
        runFor(3);
        EXPECT_EQ(balloons().size(), before);
    }
}

struct Transition {
    const char* name;
    GS from, to;
    // The value before is chosen to show whether a transition writes the time scale at all.
    // Playing to Playing turns 0.5 into 1, so it does; Over to Playing leaves 0.5, so it does not.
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
    // The starting state is assigned without a transition, so nothing of the way into it, such as
    // an overlay, is present when the change under test begins.
    BalloonSpawner::currentState = t.from;
    ObjectHandle before = spawner->overlay();
    size_t linesBefore = logLines().size();
    spawner->ChangeGameState(t.to);
    // The index is the log's length before the call, so this is the first line the change itself
    // wrote. The name is logged in each row, even where nothing else happens.
    EXPECT_EQ(logLines().at(linesBefore), BalloonSpawner::stateName(t.to));
    // The new state is taken over in each row, including those out of Over and from Paused to
    // Over. What the table varies is the side effects: time scale, overlay and the scheduled
    // panel.
    EXPECT_EQ(BalloonSpawner::currentState, t.to);
    EXPECT_EQ(engine->timeScale(), t.timeScaleAfter);
    EXPECT_EQ(spawner->overlay() != before, t.overlayCreated);
    // The panel is opened by a timer that calls a method by name, so the test looks the method up
    // in the spawner's table and asks whether that call is pending on this component.
    const Method* show = findMethod(spawner->methods(), "ShowGameOver");
    EXPECT_EQ(TimersTestAccess::isScheduled(*engine, spawner->handle(), show), t.gameOverScheduled);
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
    // Removal takes effect with the frame, so the handle is checked only after one has passed.
    frames(1);
    EXPECT_FALSE(engine->alive(overlay));
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(PlayScene, ThirdLostLifeEndsTheGameAndTheNextTimerPassShowsThePanel) {
    load();
    dismissOverlay();
    // Long enough for the spawns at 1, 2 and 3 seconds. The assertion below makes sure there are
    // balloons to clear, or the later check for none would prove nothing.
    runFor(3.2);
    ASSERT_FALSE(balloons().empty());
    spawner->AddLives(-1);
    spawner->AddLives(-1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Playing);
    spawner->AddLives(-1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Over);
    EXPECT_EQ(logLines().back(), "Over");
    spawner->AddLives(-1);  // before the panel: the display gets -1, nothing else changes
    EXPECT_EQ(lives(), -1);
    EXPECT_EQ(BalloonSpawner::currentState, GS::Over);
    EXPECT_FALSE(engine->find("GameOverPanel"));
    // The panel comes from a scheduled call and not from `AddLives` itself, so it needs the timers
    // to run. The same step clears the balloons left in the scene.
    frames(2);
    EXPECT_TRUE(engine->find("GameOverPanel"));
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(engine->timeScale(), 1.0f);
    runFor(3);
    EXPECT_TRUE(balloons().empty()) << "the timer fires on but spawns nothing in Over";
}

TEST_F(PlayScene, BestScoreIsStoredTheMomentItIsPassedAndSurvivesARestart) {
    // Stored before the scene loads, because the spawner takes its best score from the settings
    // when it starts.
    engine->settings().setInt("MaxScore", 40);
    engine->settings().save();
    load();
    EXPECT_EQ(spawner->maxScore, 40);
    spawner->AddScore(40);
    EXPECT_EQ(spawner->maxScore, 40);  // reaching the best is not passing it
    spawner->AddScore(5);
    EXPECT_EQ(spawner->maxScore, 45);
    EXPECT_EQ(engine->settings().getInt("MaxScore"), 45);
    EXPECT_FALSE(hasPending(engine->settings())) << "written at once";
    // Starts the engine anew, so the 45 read below comes from the file and not from values kept in
    // memory.
    restart();
    EXPECT_EQ(engine->settings().getInt("MaxScore"), 45);
}

TEST_F(PlayScene, TheScoreHasNoBoundButWhatAnIntHolds) {
    load();
    EXPECT_EQ(spawner->maxScore, 0);
    dismissOverlay();
    // A multiplier only doubles, so the score needs a start other than 0. After the pop numbered
    // n, counting from 0, it is 5 times 2 to the power n + 1.
    spawner->AddScore(5);
    // The 28th pop gives 1342177280, and the next would give 2684354560, more than an int holds.
    // Forty pops therefore reach the limit and then press against it eleven more times.
    for (int pop = 0; pop < 40; ++pop) {
        spawner->SpawnSMBalloon();
        ObjectHandle sm;
        // Balloons from the spawn timer may be in the scene too, so the multiplier is picked out
        // by its category.
        for (ObjectHandle h : balloons())
            if (auto* b = balloonScript(h); b && b->category == BalloonScript::BalloonCategory::scoreMultiplier) sm = h;
        ASSERT_TRUE(sm);
        const int before = spawner->score;
        tapWorld(engine->worldPosition(sm));
        runFor(0.2);
        // The expected value is worked out in 64 bits, since doubling an int near its limit would
        // overflow, which is undefined for signed numbers.
        ASSERT_EQ(spawner->score, int(std::min<int64_t>(2 * int64_t(before), INT_MAX))) << "pop " << pop;
        if (pop == 15) {
            EXPECT_EQ(spawner->score, 5 << 16) << "past five digits: 327680";
            EXPECT_EQ(engine->settings().getInt("MaxScore"), 5 << 16) << "and stored as it is";
        }
    }
    EXPECT_EQ(spawner->score, INT_MAX) << "the doubling stops at what an int holds, never negative";
    spawner->AddScore(INT_MAX);
    EXPECT_EQ(spawner->score, INT_MAX);
    EXPECT_EQ(engine->settings().getInt("MaxScore"), INT_MAX);
}

// A second connection to the settings file, as another copy of the game or a tool would hold.
struct OtherConnection {
    explicit OtherConnection(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
    // Closing a null handle does nothing in SQLite, so a test may close the connection early if it
    // then sets `db` to null.
    ~OtherConnection() { sqlite3_close_v2(db); }
    // The assertion returns from this helper only; the test is marked as failed but carries on
    // with its next line.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Reads the value through this connection, so it sees what has been committed to the file and
    // not what the game still holds in memory. A missing row gives -1, which no score in these
    // tests equals.
    int storedBest() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'MaxScore'", -1, &st, nullptr);
        int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return value;
    }
    sqlite3* db = nullptr;
};

TEST_F(PlayScene, RecordsUnderAnotherProgramsWriteLockKeepThePaceAndLandOnceItIsReleased) {
    load();
    dismissOverlay();
    OtherConnection other(engine->dataDir() / "settings.db");
    // IMMEDIATE takes the write lock at once instead of at the first write. Reading stays
    // possible, but no other connection can write until the COMMIT.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO settings VALUES ('theirs', 1)");
    const auto started = std::chrono::steady_clock::now();
    // Each of the 30 rounds sets a new record, 5, 10 and so on up to 150, so each one wants to
    // save while the lock is held.
    for (int i = 0; i < 30; ++i) {
        spawner->AddScore(5);
        frames(1);
    }
    // Each record save waiting for the lock would have taken tens of seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(spawner->maxScore, 150);
    other.exec("COMMIT");
    // The unsaved best is written by a later frame, without another record being needed to set it
    // off.
    frames(1);
    EXPECT_FALSE(hasPending(engine->settings()));
    EXPECT_EQ(other.storedBest(), 150);
}

TEST_F(PlayScene, AnExclusiveLockAtStartStillShowsTheStoredBest) {
    engine->settings().setInt("MaxScore", 1655);
    restart();
    OtherConnection holder(dir / "settings.db");
    // In this mode SQLite keeps its file locks after a transaction ends. The COMMIT below is
    // therefore not enough, and the connection has to be closed to let the game in.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE");
    holder.exec("BEGIN EXCLUSIVE");
    load();
    EXPECT_EQ(spawner->maxScore, 1655);
    holder.exec("COMMIT");
    sqlite3_close_v2(holder.db);
    // The destructor would otherwise close the same handle a second time.
    holder.db = nullptr;
    frames(1);
    // Above the stored 1655, so it counts as a record and is written now that the file is free.
    spawner->AddScore(2000);
    OtherConnection check(dir / "settings.db");
    EXPECT_EQ(check.storedBest(), 2000);
}

TEST_F(PlayScene, CleanUpByTagSparesTheFirstTemplateOnly) {
    load();
    dismissOverlay();
    // A template that stands in the scene and carries the tag: the first survives, others go.
    ObjectHandle first = engine->createObject("FirstKind");
    engine->object(first)->tag = "balloon";
    ObjectHandle second = engine->createObject("SecondKind");
    engine->object(second)->tag = "balloon";
    // The first entry of the spawner's list is what the clean-up spares. Both objects carry the
    // tag, so the tag alone would remove both.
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
    // Reading the value after a restart shows that quitting wrote it to disk.
    restart();
    EXPECT_EQ(engine->settings().getInt("msLoad"), 1);
}

// Placement in a view from -5 to 5 (a square screen), with templates of known width.
class Placement : public EngineTest {};

TEST_F(Placement, NewBalloonsStartStandingOnTheBannerStripWithinTheViewsEdges) {
    Sprite wide = engine->sprites().add({"wide", "", 200, 300, 100, false});  // 2 x 3 units
    BalloonSpawner* spawner = nullptr;
    engine->registerScene("P", [&](Engine& e) {
        ObjectHandle cam = e.createObject("Cam");
        e.object(cam)->tag = "MainCamera";
        e.add<Camera>(cam);
        spawner = &e.add<BalloonSpawner>(cam);
        e.add<GameManager>(cam);
        ObjectHandle tpl = e.createTemplate("Wide");
        e.add<SpriteRenderer>(tpl).sprite = wide;
        e.object(tpl)->tag = "balloon";
        spawner->balloon = {tpl};
        spawner->plusTenBalloon = tpl;
        spawner->spawnSpecialBalloons = false;
    });
    engine->loadSceneNow("P");
    // The lows start above and the highs below anything the view allows, so the first balloon of
    // each kind replaces them.
    float simpleMin = 99, simpleMax = -99, specialMin = 99, specialMax = -99;
    // The two kinds are spawned in turn, so the position in the list tells them apart later: even
    // entries are simple, odd ones ten-plus. This relies on the search by tag returning them in
    // the order of creation.
    for (int i = 0; i < 400; ++i) {
        spawner->SpawnSimpleBalloon();
        spawner->SpawnTenPlusBalloon();
    }
    auto all = engine->findAllWithTag("balloon");
    // Exactly 400 of each: the template carries the tag as well but is not counted.
    ASSERT_EQ(all.size(), 800u);
    // The banner's height is in screen pixels and has to be divided by the camera's pixels per
    // unit to be compared with positions.
    const float strip = float(smartBannerHeight(engine->screen())) / engine->mainCamera()->pixelsPerUnit();
    ASSERT_GT(strip, 0.1f);
    for (size_t i = 0; i < all.size(); ++i) {
        Vec3 p = engine->worldPosition(all[i]);
        // The position is the balloon's middle, so half its height of 3 units is added to the top
        // of the strip.
        EXPECT_FLOAT_EQ(p.y, -5 + strip + 1.5f) << "the bottom edge on the strip's top";
        float& lo = i % 2 == 0 ? simpleMin : specialMin;
        float& hi = i % 2 == 0 ? simpleMax : specialMax;
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    // Half the width of 2 units keeps a simple balloon's middle within 5 - 1 = 4. The ten-plus
    // kind stays another 0.3 inside, at 3.7.
    EXPECT_GE(simpleMin, -4.0f);
    EXPECT_LE(simpleMax, 4.0f);
    // The limits alone would also pass if each balloon started in the middle. These checks ask the
    // draws to come within 0.1 of both ends.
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
    // Taking all three lives in one call ends the game just as three single losses do.
    spawner->AddLives(-3);
    frames(2);
    ObjectHandle again = engine->find("PlayAgainButton");
    ASSERT_TRUE(again);
    tapWorld(engine->worldPosition(again));
    frames(1);
    // Playing again loads the scene anew with a new spawner, so the old pointer must be replaced
    // before anything is read through it.
    spawner = BalloonSpawner::find(*engine);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->score, 0);
    EXPECT_EQ(spawner->livesLeft(), 3);
    // The best score outlives the reload through the settings, while score and lives start over.
    EXPECT_EQ(spawner->maxScore, 15);
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused) << "behind a new how-to-play card";
    EXPECT_TRUE(engine->findWithTag("HTP"));
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

struct ModeCase {
    const char* name;
    bool challenge, level1, level2;
    bool tenPlus, multiplier, bomb;  // which specials come in two minutes of play
};

class SpecialsPerMode : public PlayScene, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SpecialsPerMode, ComeInTheModesTheyBelongTo) {
    const ModeCase c = GetParam();
    // The mode is chosen before the scene loads, so the spawner starts under it.
    setMode(c.challenge, c.level1, c.level2);
    load();
    dismissOverlay();
    std::set<std::string> seen;
    // 240 rounds of half a second make the two minutes. Names are gathered each round, because a
    // balloon may have left the view long before the end, and the set keeps a name once seen.
    for (int s = 0; s < 240; ++s) {
        runFor(0.5);
        for (ObjectHandle h : balloons()) seen.insert(balloonScript(h)->balloonName);
        // Brings the lives back to 3 from wherever they stand: with 1 left it adds 2, with 3 it
        // adds 0.
        spawner->AddLives(3 - lives());  // a level-2 game must not end before the specials come
    }
    EXPECT_EQ(seen.count("TenPlus"), c.tenPlus ? 1u : 0u);
    EXPECT_EQ(seen.count("Multiplier"), c.multiplier ? 1u : 0u);
    EXPECT_EQ(seen.count("Bomb"), c.bomb ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpecialsPerMode,
                         ::testing::Values(ModeCase{"Level1", false, true, false, true, true, true},
                                           ModeCase{"Level2", false, false, true, true, true, false},
                                           ModeCase{"NoFlags", false, false, false, true, true, true},
                                           ModeCase{"Challenge", true, false, false, false, false, false}),
                         CaseName());

TEST_F(PlayScene, ABombsBurstShakesTheScreen) {
    load();
    dismissOverlay();
    ObjectHandle bomb = engine->instantiate(spawner->bombBalloon, {0, 0, 0});
    engine->flushStarts();
    // Noted before the tap, as both the shake and the return to rest are measured against it.
    const Vec3 still = engine->worldPosition(engine->mainCameraObject());
    tapWorld(engine->worldPosition(bomb));
    runFor(0.1);
    frames(2);
    EXPECT_NE(engine->worldPosition(engine->mainCameraObject()), still);
    // The shake has to end by itself and bring the camera back to its place, within a thousandth
    // of a unit.
    frames(60);
    const Vec3 settled = engine->worldPosition(engine->mainCameraObject());
    EXPECT_NEAR(settled.x, still.x, 1e-3);
    EXPECT_NEAR(settled.y, still.y, 1e-3);
}

}  // namespace
}  // namespace sky::test

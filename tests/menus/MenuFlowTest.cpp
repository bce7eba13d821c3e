// From the title to each way to play and back, with the flags each level button leaves.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <typeinfo>

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "menus/AbcScript.h"
#include "menus/AnimalScript.h"
#include "menus/ArcadeScript.h"
#include "menus/FruitScript.h"
#include "menus/ChallengeScript.h"
#include "menus/HighScript.h"
#include "menus/MediumScript.h"
#include "menus/NumberScript.h"
#include "menus/TimeModeScript.h"
#include "menus/MenuTest.h"
#include "support/CaseName.h"
#include "platform/input/Collider.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"

namespace sky::test {
namespace {

using GS = BalloonSpawner::GameStates;

// Taps through the real scenes by object name and checks what each tap leaves behind: the scene,
// the static flags and start values, the recorded analytics events and the clock. Flags gathers
// the four mode flags into one value, so that a test can compare them all at once. The
// parameterised suites run one path over a table of buttons; the single tests cover longer trips,
// the Escape key and the title at rest. open() restarts the engine, so a test that needs the flags
// of an earlier choice changes scene by other means.
struct Flags {
    bool spawnerChallenge, managerChallenge, level1, level2;
    friend bool operator==(const Flags&, const Flags&) = default;
};

// Filled by position, so the order must follow the fields of Flags. The challenge flag exists
// twice, in the spawner and in the manager, and both are read so that a button setting just one of
// them is caught.
Flags flagsNow() {
    return {BalloonSpawner::isChallangeMode, GameManager::isChallengeMode, GameManager::isLevel1, GameManager::isLevel2};
}

// One row per level card: the object to tap, then what must hold once the play scene is loaded.
// event is the value logged with the group id, and overlay is the name of the object tagged HTP.
struct LevelCase {
    const char* name;
    const char* button;
    Flags flags;
    float speed, interval;
    const char* event;
    const char* overlay;
};

class LevelChoice : public Screens, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelChoice, TitleToLevelToPlaySetsTheParametersFlagsAndEvent) {
    const LevelCase c = GetParam();
    open("Home");
    ASSERT_TRUE(tapObject("StartButton"));
    ASSERT_EQ(scene(), "Level");
    ASSERT_TRUE(tapObject(c.button));
    EXPECT_EQ(scene(), "Main");
    EXPECT_EQ(flagsNow(), c.flags);
    EXPECT_FLOAT_EQ(GameManager::startSpeed, c.speed);
    EXPECT_FLOAT_EQ(GameManager::startInterval, c.interval);
    // Exactly one event for the whole path, so the start button on the title must log nothing of
    // its own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, AnalyticsLogger::kEventJoinGroup);
    EXPECT_EQ(events[0].parameter, AnalyticsLogger::kParameterGroupId);
    EXPECT_EQ(events[0].value, c.event);
    ObjectHandle htp = engine->findWithTag("HTP");
    ASSERT_TRUE(htp);
    EXPECT_EQ(engine->object(htp)->name, c.overlay);
}

// The High and Challenge rows share their event text, so it is the flags, the start values and the
// overlay that tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LevelChoice,
    ::testing::Values(
        LevelCase{"Easy", "EasyButton", {false, false, true, false}, 2.0f, 2.5f, "Easy Level Selected - Level 1", "HowToPlayLevel1"},
        LevelCase{"Medium", "MediumButton", {false, false, false, true}, 1.0f, 1.2f, "Medium Level Selected - Level 2", "HowToPlayLevel2"},
        LevelCase{"High", "HighButton", {false, false, false, false}, 0.7f, 0.6f, "Challenge Mode", "HowToPlayLevel1"},
        LevelCase{"Challenge", "ChallengeButton", {true, true, false, false}, 1.0f, 1.0f, "Challenge Mode", "HowToPlayChallenge"}),
    CaseName());

struct HighAfter {
    const char* name;
    const char* before;  // the level chosen earlier in the same run, or nullptr
    Flags flags;
};

class HighAfterAnother : public Screens, public ::testing::WithParamInterface<HighAfter> {};

// The High button clears both challenge flags but leaves the level flags alone. Easy then High
// ends with level1 still true, while Challenge then High ends with all four false.
TEST_P(HighAfterAnother, KeepsTheLevelFlagsTheLastChoiceLeft) {
    const HighAfter c = GetParam();
    open("Level");
    if (c.before) {
        ASSERT_TRUE(tapObject(c.before));
        ASSERT_EQ(scene(), "Main");
        // Goes back on the same engine, because open() would restart it and end the run whose
        // leftover flags the case is about.
        ASSERT_TRUE(engine->loadSceneNow("Level"));
    }
    ASSERT_TRUE(tapObject("HighButton"));
    EXPECT_EQ(flagsNow(), c.flags);
    frames(1);
    // Only level 1 takes the hearts away; with no level flag they stay, though nothing takes one.
    EXPECT_EQ(bool(engine->find("LivesDisplay")), !c.flags.level1);
}

INSTANTIATE_TEST_SUITE_P(Table, HighAfterAnother,
                         ::testing::Values(HighAfter{"First", nullptr, {false, false, false, false}},
                                           HighAfter{"AfterEasy", "EasyButton", {false, false, true, false}},
                                           HighAfter{"AfterMedium", "MediumButton", {false, false, false, true}},
                                           HighAfter{"AfterChallenge", "ChallengeButton", {false, false, false, false}}),
                         CaseName());

// Each finger has its own id, 1 for Medium, 2 for Easy and 3 for High, and no frame runs between
// the presses. All three are therefore waiting when the one frame below handles them.
TEST_F(Screens, SeveralFingersOnTheLevelCardsStartOneGameTheFirstCardsOwn) {
    open("Level");
    frames(1);
    // Medium, Easy and High go down in the same frame: Medium came first.
    int finger = 1;
    for (const char* card : {"MediumButton", "EasyButton", "HighButton"}) {
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(engine->find(card)));
        engine->pointerDown(finger++, {s.x, s.y});
    }
    const auto* medium = engine->component<MediumScript>(engine->find("MediumButton"));
    ASSERT_TRUE(medium);
    // Copied before the frame, because that frame replaces the Level scene and the component
    // medium points to goes with it.
    const float speed = medium->speed, interval = medium->interval;
    engine->frame(1.0 / 60);
    EXPECT_EQ(scene(), "Main");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, "Medium Level Selected - Level 2");
    EXPECT_FALSE(GameManager::isLevel1);
    EXPECT_TRUE(GameManager::isLevel2);
    EXPECT_EQ(GameManager::startSpeed, speed);
    EXPECT_EQ(GameManager::startInterval, interval);
}

// Builds the scripts without a scene, so the values read are the defaults in the classes and not
// those a scene has set.
TEST_F(Screens, TheChallengeButtonsOwnDefaultsAreOneAndOne) {
    EXPECT_FLOAT_EQ(ChallengeScript().speed, 1.0f);
    EXPECT_FLOAT_EQ(ChallengeScript().interval, 1.0f);
    EXPECT_FLOAT_EQ(HighScript().speed, 0.0f) << "the other buttons take their values from the scene";
}

struct LockedCase {
    const char* scene;
    const char* button;
};

class InputLock : public Screens, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(InputLock, ALockedButtonChangesNothingAndLogsNothing) {
    const LockedCase c = GetParam();
    open(c.scene);
    // Both states are tried on the same open scene, which works because a locked tap leaves that
    // scene in place.
    for (GS held : {GS::Paused, GS::Over}) {
        BalloonSpawner::currentState = held;
        const Flags before = flagsNow();
        // True here means that the button was found and pressed, not that it did anything. The
        // checks below show that it did not.
        ASSERT_TRUE(tapObject(c.button));
        frames(1);
        EXPECT_EQ(scene(), c.scene);
        EXPECT_EQ(flagsNow(), before);
        // 0.5 is what startSpeed holds before a level button writes it. The cards set 2, 1, 0.7 or
        // 1, so a write by any of them would show.
        EXPECT_FLOAT_EQ(GameManager::startSpeed, 0.5f);
        EXPECT_TRUE(events.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, InputLock,
                         ::testing::Values(LockedCase{"Home", "StartButton"}, LockedCase{"Level", "EasyButton"},
                                           LockedCase{"Level", "MediumButton"}, LockedCase{"Level", "HighButton"},
                                           LockedCase{"Level", "ChallengeButton"}),
                         [](const auto& row) { return std::string(row.param.button); });

// The suite runs once for each script in PlainButtons. The base depends on T, so inherited members
// have to be reached through this->.
template <class T> class PlainStart : public Screens {};
using PlainButtons = ::testing::Types<AbcScript, AnimalScript, ArcadeScript, FruitScript, NumberScript, TimeModeScript>;
struct PlainName {
    template <class T> static std::string GetName(int) {
        std::string n = typeid(T).name();
        // The class name without its namespace and mangling: "3sky9AbcScriptE" -> "AbcScript".
        size_t at = n.find("sky");
        // Skips the three letters of "sky" and leaves, for example, "12AnimalScriptE". The length
        // in front can have two digits, so the next step strips digits in a loop before the
        // closing E is dropped. A name without "sky" is kept whole up to that point.
        n = at == std::string::npos ? n : n.substr(at + 3);
        while (!n.empty() && std::isdigit(static_cast<unsigned char>(n.front()))) n.erase(0, 1);
        if (!n.empty() && n.back() == 'E') n.pop_back();
        return n;
    }
};
TYPED_TEST_SUITE(PlainStart, PlainButtons, PlainName);

TYPED_TEST(PlainStart, LoadsThePlaySceneEvenWhilePausedAndLeavesTheLevelAlone) {
    this->open("Level");
    ObjectHandle b = this->engine->createObject("PlainButton");
    // The button is made by hand: the collider gives the tap an area to hit, and flushStarts()
    // starts the new components before the finger comes down.
    this->engine->template add<Collider>(b).size = {1, 1};
    this->engine->template add<TypeParam>(b);
    this->engine->flushStarts();
    // Paused on purpose: the level cards ignore a tap in this state, but these scripts must still
    // load the play scene.
    BalloonSpawner::currentState = GS::Paused;
    ASSERT_TRUE(this->tapObject("PlainButton"));
    EXPECT_EQ(this->scene(), "Main");
    EXPECT_FLOAT_EQ(GameManager::startSpeed, 0.5f);
    EXPECT_FALSE(GameManager::isLevel1 || GameManager::isLevel2 || GameManager::isChallengeMode);
    EXPECT_TRUE(this->events.empty());
}

TEST_F(Screens, TheTitleReachedFromAPausedGameKeepsTimeStillButStaysAliveAndTakesTaps) {
    open("Level");
    ASSERT_TRUE(tapObject("EasyButton"));
    ASSERT_TRUE(tapObject("HowToPlayLevel1"));
    ASSERT_TRUE(tapObject("PauseButton"));
    ASSERT_EQ(engine->timeScale(), 0.0f);
    ASSERT_TRUE(tapObject("HomeButton"));
    ASSERT_EQ(scene(), "Home");
    // The state is back to Playing while the time scale is still 0, so the two have to be checked
    // apart. Time runs again once the start button has led to the Level scene.
    EXPECT_EQ(BalloonSpawner::currentState, GS::Playing);
    EXPECT_EQ(engine->timeScale(), 0.0f);

    // The decorations run on frames and real time, not on game time.
    ObjectHandle cloud = engine->find("Cloud"), buddy = engine->find("Buddy"), hint = engine->find("TapHint");
    const float cloudX = engine->worldPosition(cloud).x;
    std::set<uint32_t> drawings, alphas;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        drawings.insert(engine->spriteRenderer(buddy)->sprite.id);
        // Alpha is cut to whole thousandths, so 0.8374 counts as 837. More than 50 different
        // values then mean a smooth fade and not a blink between a few levels.
        alphas.insert(uint32_t(engine->spriteRenderer(hint)->color.a * 1000));
    }
    EXPECT_NE(engine->worldPosition(cloud).x, cloudX);
    EXPECT_GE(drawings.size(), 3u);
    EXPECT_GT(alphas.size(), 50u);

    ASSERT_TRUE(tapObject("StartButton"));
    EXPECT_EQ(scene(), "Level");
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(Screens, AWholeRoundTripPlaysPausesPlaysAgainAndGoesHome) {
    open("Home");
    ASSERT_TRUE(tapObject("StartButton"));
    ASSERT_TRUE(tapObject("MediumButton"));
    ASSERT_TRUE(tapObject("HowToPlayLevel2"));
    runFor(3);
    ASSERT_TRUE(tapObject("PauseButton"));
    ASSERT_TRUE(engine->find("PauseOverlay"));
    // Tapped while the game is paused, so the panel's buttons must work with time stopped. The new
    // game shows its how-to-play card again, which has to be dismissed before lives can be taken.
    ASSERT_TRUE(tapObject("PlayAgainButton"));
    ASSERT_TRUE(engine->findWithTag("HTP")) << "a fresh game";
    ASSERT_TRUE(tapObject("HowToPlayLevel2"));
    BalloonSpawner::find(*engine)->AddLives(-3);
    frames(2);
    ASSERT_TRUE(engine->find("GameOverPanel"));
    ASSERT_TRUE(tapObject("HomeButton"));
    EXPECT_EQ(scene(), "Home");
    EXPECT_EQ(BalloonSpawner::currentState, GS::Playing);
    ASSERT_TRUE(tapObject("StartButton"));
    EXPECT_EQ(scene(), "Level");
}

class QuitFrom : public Screens, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitFrom, StoresMsLoad) {
    open(GetParam());
    frames(1);
    engine->applicationQuit();
    // The restart comes between writing and reading, so the value must have outlived the engine
    // that wrote it. The default of 0 stands for a flag that was not stored.
    restart();
    EXPECT_EQ(engine->settings().getInt("msLoad", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, QuitFrom, ::testing::Values("Home", "Level", "Main"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(Screens, TheLevelButtonsLoadTheSceneAtBuildIndexTwo) {
    open("Level");
    engine->loadScene(2);
    // loadScene is given a frame before the scene is checked, unlike loadSceneNow, whose result
    // the other tests use at once.
    frames(1);
    EXPECT_EQ(scene(), "Main");
}

TEST_F(Screens, EscapePausesAGameAndGoesBackFromTheLevelScreen) {
    open("Home");
    pressEscape();
    EXPECT_EQ(scene(), "Home") << "the title has nowhere to go back to";
    ASSERT_TRUE(tapObject("StartButton"));
    pressEscape();
    EXPECT_EQ(scene(), "Home");
    ASSERT_TRUE(tapObject("StartButton"));
    ASSERT_TRUE(tapObject("EasyButton"));
    pressEscape();
    EXPECT_FALSE(engine->find("PauseOverlay")) << "behind the how-to-play card the lock holds";
    ASSERT_TRUE(tapObject("HowToPlayLevel1"));
    pressEscape();
    EXPECT_EQ(BalloonSpawner::currentState, GS::Paused);
    ASSERT_TRUE(engine->find("PauseOverlay"));
    pressEscape();
    EXPECT_EQ(BalloonSpawner::currentState, GS::Playing) << "Escape closes the pause panel";
    EXPECT_FALSE(engine->find("PauseOverlay"));
    // A key held down repeats; it is still one press.
    engine->keys().keyDown(Key::Escape);
    engine->keys().keyDown(Key::Escape);
    // takePress uses the press up: the first call gets it, and the second gets nothing although
    // keyDown came twice.
    EXPECT_TRUE(engine->keys().takePress(Key::Escape));
    EXPECT_FALSE(engine->keys().takePress(Key::Escape));
    engine->keys().keyUp(Key::Escape);
}

TEST_F(Screens, AnEscapeNobodyTookDoesNotActOnTheNextScreen) {
    open("Home");
    engine->keys().keyDown(Key::Escape);
    engine->keys().keyUp(Key::Escape);
    // The unused press must be dropped by the end of this frame. If it lived on, the Level screen,
    // which takes Escape as going back, would return to the title.
    frames(1);  // the title does not take it
    ASSERT_TRUE(tapObject("StartButton"));
    frames(2);
    EXPECT_EQ(scene(), "Level");
}

// Counts the frames the engine draws; what it draws does not matter here.
class FrameCounter : public Renderer {
public:
    // Counted where a frame begins, so a frame the engine decides not to draw leaves the number as
    // it was.
    void beginFrame(Color, float) override { ++frames; }
    void drawSprite(const SpriteDraw&) override {}
    void drawText(const TextDraw&) override {}
    void endFrame() override {}
    // The same size as the default screen of open(), so positions on the screen agree with what is
    // drawn.
    ScreenSize drawableSize() const override { return {540, 960}; }
    int frames = 0;
};

// The title's clouds, Buddy and the pointing hand move while a child looks; left alone they
// come to rest and the title draws no frame that shows nothing new, until the next touch.
TEST_F(Screens, ATitleLeftAloneComesToRestAndATouchWakesIt) {
    open("Home");
    FrameCounter counter;
    engine->setRenderer(&counter);
    // Returns the frames drawn during this stretch alone, so each check stands apart from the
    // frames before it.
    auto drawnOver = [&](double seconds) {
        const int before = counter.frames;
        runFor(seconds);
        return counter.frames - before;
    };
    EXPECT_GT(drawnOver(1), 50) << "the clouds drift";
    runFor(13);
    // At 60 frames a second half a second holds about 30 frames, so 25 leaves some slack. The
    // stretches add up to 1 + 13 + 0.5 = 14.5 s here, and the next 1.1 s takes them to 15.6, past
    // the 15 s limit.
    EXPECT_GT(drawnOver(0.5), 25) << "still drifting after 14 s";
    runFor(1.1);  // past 15 s: everything stops within a frame
    EXPECT_EQ(drawnOver(5), 0);
    engine->pointerDown(1, {20, 900});  // the sky, away from every button
    engine->frame(1.0 / 60);
    engine->pointerUp(1, {20, 900});
    EXPECT_GT(drawnOver(1), 50);
    EXPECT_EQ(scene(), "Home");
    // The engine holds a plain pointer to counter, a local that ends with this test while the
    // engine lives on in the fixture, so it must be detached first.
    engine->setRenderer(nullptr);
}

}  // namespace
}  // namespace sky::test

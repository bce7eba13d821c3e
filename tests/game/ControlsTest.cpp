// The in-game buttons: pause, music, home and the lift of the pause button.
#include <gtest/gtest.h>

#include "game/GameTest.h"
#include "game/MusicButtonScript.h"
#include "game/PauseButtonScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/SettingsProbe.h"

namespace sky::test {
namespace {

using GS = BalloonSpawner::GameStates;

// Counts the pause rule's message on "GoogleAd", beside the scene's own ad pacing.
class PacingProbe : public ComponentOf<PacingProbe> {
public:
    // Static, so the count outlives a single test; the fixture's `SetUp` puts it back to 0.
    static int calls;
    void PauseInstertitialCall() { ++calls; }
    // Messages are sent by name, and this table is where the engine finds the method for a name.
    // Without the entry the probe would count nothing.
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&PacingProbe::PauseInstertitialCall>("PauseInstertitialCall")};
        return table;
    }
};
int PacingProbe::calls = 0;

class Controls : public PlayScene {
protected:
    void SetUp() override {
        PacingProbe::calls = 0;
        load();
    }
    // The assertion leaves only this helper when the object is missing. The failure is recorded
    // with the name, and the test goes on.
    void tap(const char* name) {
        ObjectHandle h = engine->find(name);
        ASSERT_TRUE(h) << name;
        tapWorld(engine->worldPosition(h));
    }
    // The music plays from the source on the main camera, so its volume is what the music button
    // changes.
    float volume() { return engine->component<AudioSource>(engine->mainCameraObject())->volume(); }
    Sprite buttonPicture() { return engine->spriteRenderer(engine->find("MusicButton"))->sprite; }
    MusicButtonScript* music() { return engine->component<MusicButtonScript>(engine->find("MusicButton")); }
};

TEST_F(Controls, PauseActsOnlyWhilePlayingAndThenAsksTheAdPacing) {
    // The probe sits on the object the message goes to, so it receives the same call as the
    // components already there.
    engine->add<PacingProbe>(engine->find("GoogleAd"));
    engine->flushStarts();
    dismissOverlay();
    for (GS held : {GS::Paused, GS::Over}) {
        // The state is set without a transition, so no overlay exists yet. If one turns up after
        // the tap, the button has wrongly acted in that state.
        BalloonSpawner::currentState = held;
        tap("PauseButton");
        EXPECT_FALSE(engine->find("PauseOverlay"));
        EXPECT_EQ(PacingProbe::calls, 0);
    }
    BalloonSpawner::currentState = GS::Playing;
    tap("PauseButton");
    EXPECT_EQ(BalloonSpawner::currentState, GS::Paused);
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_TRUE(engine->find("PauseOverlay"));
    EXPECT_EQ(PacingProbe::calls, 1);
}

TEST_F(Controls, PauseWithoutAnAdObjectJustPauses) {
    engine->destroy(engine->find("GoogleAd"));
    dismissOverlay();
    tap("PauseButton");
    EXPECT_TRUE(engine->find("PauseOverlay"));
    auto lines = logLines();
    // Still the last line in the log: pausing adds none after it when there is nobody to receive
    // the message.
    EXPECT_EQ(lines.back(), "Paused");
}

TEST_F(Controls, MusicTogglesStoresAtOnceAndIgnoresPressesWhilePaused) {
    dismissOverlay();
    // `states` is indexed by `currentState`, so 0 is the picture for music on and 1 the one for
    // off. The stored setting uses the same numbers.
    const Sprite on = music()->states[0], off = music()->states[1];
    EXPECT_EQ(buttonPicture(), on);
    tap("MusicButton");
    EXPECT_EQ(music()->currentState, 1);
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(buttonPicture(), off);
    EXPECT_FALSE(hasPending(engine->settings())) << "written to disk at once";
    EXPECT_EQ(engine->settings().getInt("MusicState"), 1);

    tap("PauseButton");
    tap("MusicButton");
    EXPECT_EQ(music()->currentState, 1) << "the overlay holds the lock";
    tap("ResumeButton");
    tap("MusicButton");
    EXPECT_EQ(music()->currentState, 0);
    EXPECT_EQ(volume(), 1.0f);
    EXPECT_EQ(engine->settings().getInt("MusicState"), 0);
}

TEST_F(Controls, AnyOtherValueGoesToMusicOn) {
    dismissOverlay();
    // Neither of the two known values. The button turns music off only from 0, and from 5 it goes
    // to 0 as it would from 1.
    music()->currentState = 5;
    tap("MusicButton");
    EXPECT_EQ(music()->currentState, 0);
    EXPECT_EQ(engine->settings().getInt("MusicState"), 0);
    EXPECT_EQ(volume(), 1.0f);
}

TEST_F(Controls, TheStoredChoiceHoldsInTheNextGameAndTheNextRun) {
    dismissOverlay();
    tap("MusicButton");  // off
    tap("PauseButton");
    tap("PlayAgainButton");
    frames(1);
    // The scene has been reloaded, so the fixture's pointer to the old spawner has to be renewed.
    spawner = BalloonSpawner::find(*engine);
    EXPECT_EQ(music()->currentState, 1);
    EXPECT_EQ(buttonPicture(), music()->states[1]);
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_TRUE(engine->component<AudioSource>(engine->mainCameraObject())->isPlaying()) << "playing, silently";

    restart();
    load();
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(music()->currentState, 1);
}

TEST_F(Controls, HomeFromThePauseOverlayKeepsTimeStill) {
    dismissOverlay();
    tap("PauseButton");
    tap("HomeButton");
    EXPECT_EQ(engine->loadedScenes(), std::vector<std::string>{"Home"});
    // Going home does not restore the clock: the 0 set by the pause is still in force in the Home
    // scene.
    EXPECT_EQ(engine->timeScale(), 0.0f);
}

TEST_F(Controls, PlayAgainWorksWhilePausedAndOver) {
    for (GS end : {GS::Paused, GS::Over}) {
        load();
        dismissOverlay();
        if (end == GS::Paused) tap("PauseButton");
        else spawner->AddLives(-3);
        frames(2);
        ObjectHandle again = engine->find("PlayAgainButton");
        ASSERT_TRUE(again);
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(again));
        // Pressed and released by hand instead of through `tapWorld`, which lets frames pass. Here
        // the check follows directly on the frame that handles the release.
        engine->pointerDown(1, {s.x, s.y});
        frames(1);
        engine->pointerUp(1, {s.x, s.y});
        engine->frame(0);  // the release and the load, before a new frame's steps
        EXPECT_TRUE(engine->findWithTag("HTP"));
    }
}

// The lift on its own: a button 100 source pixels tall at half scale, seen 10 units deep.
TEST_F(EngineTest, ThePauseButtonIsLiftedFiftyPixelsAndHalfItsHeightWithItsLogLines) {
    engine->sprites().add({"tall", "", 100, 100, 100, false});
    ObjectHandle cam = engine->createObject("Main Camera");
    engine->object(cam)->tag = "MainCamera";
    engine->object(cam)->transform.localPosition = {0, 0, -10};
    // A half height of 5 shows 10 units over 1000 pixels, so one unit is 100 pixels.
    engine->add<Camera>(cam).orthographicSize = 5;
    ObjectHandle b = engine->createObject("PauseButton");
    engine->object(b)->transform.localScale = {0.5f, 0.5f, 1};
    // From the middle of the screen, x is 500 - 200 = 300 and y is 500 - 460 = 40. The depth is
    // the distance from the camera at -10.
    engine->object(b)->transform.localPosition = {-2, -4.6f, 0};  // screen point (300, 40, 10)
    engine->add<SpriteRenderer>(b).sprite = engine->sprites().find("tall");
    engine->add<PauseButtonScript>(b);
    engine->flushStarts();
    // The lift puts y at 40 + 50 + 25 = 115: the fixed fifty pixels and half of the button's 50
    // pixels on screen.
    engine->sendMessage(b, "adjustPosition");
    const std::vector<std::string> expected = {
        "MM:Screen Height = 1000",
        "MM:Screen Width = 1000",
        "MM:Pause Button Height = 50",
        "MM:Pause Button Width = 50",
        "MM:Pause Button Current Pixel Position = (300.0, 40.0, 10.0)",
        "MM:Pause Button New Pixel Position = (300.0, 115.0, 10.0)",
    };
    // The whole log is compared, so an extra line or a second lift would fail as well.
    EXPECT_EQ(logLines(), expected);
    Vec3 s = engine->component<Camera>(cam)->worldToScreen(engine->worldPosition(b));
    EXPECT_NEAR(s.x, 300, 1e-3);
    EXPECT_NEAR(s.y, 115, 1e-3);
    EXPECT_NEAR(s.z, 10, 1e-4);
}

// In a window at two pixels a dp, which hands the engine its screen before every frame: the
// button is lifted, and says so, once; a turned screen lays it out again, once.
TEST_F(PlayScene, ThePauseButtonIsLiftedOnceOnASharpScreen) {
    // Each lift writes this line once, so counting it counts the lifts.
    auto liftLines = [this] {
        const std::vector<std::string> lines = logLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("MM:Screen Height = "); });
    };
    for (const ScreenSize screen : {ScreenSize{540, 960, 2}, ScreenSize{960, 540, 2}}) {
        restart(screen);
        auto canvas = SdlRenderer::createSoftware(engine->sprites(), SKYPOP_ASSET_DIR, screen.width, screen.height);
        engine->setRenderer(canvas.get());
        load();
        // Handing over the same size before each frame must not count as a change of screen, or
        // the button would climb by another step each time.
        for (int i = 0; i < 30; ++i) {
            engine->setScreen(screen);
            frames(1);
        }
        EXPECT_EQ(liftLines(), 1) << screen.width;
        const ScreenSize turned{screen.height, screen.width, 2};
        auto turnedCanvas = SdlRenderer::createSoftware(engine->sprites(), SKYPOP_ASSET_DIR, turned.width, turned.height);
        engine->setRenderer(turnedCanvas.get());
        for (int i = 0; i < 30; ++i) {
            engine->setScreen(turned);
            frames(1);
        }
        // One lift from before the turn and one for it, although the turned size is handed over 30
        // times.
        EXPECT_EQ(liftLines(), 2) << screen.width;
        // The engine is given a plain pointer while the canvases belong to this loop, so it has to
        // let go before they are destroyed.
        engine->setRenderer(nullptr);
    }
}

}  // namespace
}  // namespace sky::test

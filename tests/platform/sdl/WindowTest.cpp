// The real play scene in a real window, driven by the SDL events a player's mouse and fingers
// would make. Needs a display (run under Xvfb on a machine without one); skipped otherwise.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/storage/AssetFolder.h"
#include "scenes/Scenes.h"
#include "support/GameWindowTestAccess.h"
#include "support/TestEngine.h"

// Last: Xlib, which it brings, defines macros (None, Bool) that the headers above use as names.
#include <SDL_syswm.h>

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL's video opens, keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace sky::test {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        try {
            SdlContext probe(SDL_INIT_VIDEO);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no video: " << e.what();
        }
        resetGameStatics();
        dir = makeTempDir();
        engine = std::make_unique<Engine>(EngineOptions{dir, 1, {540, 960}}, headlessServices(dir));
        setHints();
        // The test program sits in its own folder, away from the art linked beside the game.
        setenv(kAssetFolderVariable, SKYPOP_ASSET_DIR, 1);
        registerGame(*engine);
        ASSERT_TRUE(engine->loadSceneNow("Main"));
        window = GameWindow::open(*engine, WindowOptions{});
    }
    void TearDown() override {
        window.reset();
        engine.reset();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        resetGameStatics();
    }

    // Closes the fixture's window, then runs `open` for the next. SDL's video stays up in
    // between, as in the game, which opens one window a run: closing the last user quits SDL,
    // and connecting again at once to a loaded X server failed now and then ("x11 not available").
    template <class Open>
    void reopen(Open open) {
        SdlContext keep(SDL_INIT_VIDEO);
        window.reset();
        open();
    }
    void reopen(const WindowOptions& options) {
        reopen([&] { window = GameWindow::open(*engine, options); });
    }

    // Set again after a window closes: SDL_Quit forgets them.
    static void setHints() {
        // Where the sound goes does not matter here, only that opening it is the real path.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Mesa's drivers leak as they unload, out of reach of any suppression, and run threads
        // of their own that ThreadSanitizer can't see into; the window's own fallback, SDL's
        // software renderer, is what the sanitizers look at.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#endif
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(window->pumpAndFrame(1.0 / 60));
    }

    void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }

    void mouse(Uint32 type, Vec2 windowPoint, Uint32 which = 0) {
        SDL_Event ev{};
        ev.button.type = type;
        ev.button.windowID = SDL_GetWindowID(GameWindowTestAccess::window(*window));
        ev.button.which = which;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = int(windowPoint.x);
        ev.button.y = int(windowPoint.y);
        push(ev);
    }

    void finger(Uint32 type, Vec2 windowPoint, SDL_FingerID id) {
        int w = 0, h = 0;
        SDL_GetWindowSize(GameWindowTestAccess::window(*window), &w, &h);
        SDL_Event ev{};
        ev.tfinger.type = type;
        ev.tfinger.touchId = 1;
        ev.tfinger.fingerId = id;
        ev.tfinger.x = windowPoint.x / float(w);
        ev.tfinger.y = windowPoint.y / float(h);
        ev.tfinger.pressure = 1;
        ev.tfinger.windowID = SDL_GetWindowID(GameWindowTestAccess::window(*window));
        push(ev);
    }

    // Where a mouse event must point to land on an object: the window's own mapping, turned
    // round, so the taps go through the path a player's do.
    Vec2 windowPointOf(ObjectHandle h) {
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(h));
        int ww = 0, wh = 0;
        SDL_GetWindowSize(GameWindowTestAccess::window(*window), &ww, &wh);
        const ScreenSize d = window->renderer().drawableSize();
        if (d.width <= 0 || d.height <= 0) return {};
        return {s.x * float(ww) / float(d.width), float(wh) - s.y * float(wh) / float(d.height)};
    }

    // A tap on the how-to-play card starts the game.
    void startPlaying() {
        int w = 0, h = 0;
        SDL_GetWindowSize(GameWindowTestAccess::window(*window), &w, &h);
        mouse(SDL_MOUSEBUTTONDOWN, {w * 0.5f, h * 0.5f});
        frames(1);
        mouse(SDL_MOUSEBUTTONUP, {w * 0.5f, h * 0.5f});
        frames(1);
        ASSERT_FALSE(engine->findWithTag("HTP")) << "the how-to-play card is still up";
    }

    // Runs frames until `count` balloons are well inside the view and apart, and returns them.
    std::vector<ObjectHandle> waitForBalloons(size_t count) {
        const Camera& cam = *engine->mainCamera();
        for (int frame = 0; frame < 60 * 30; ++frame) {
            std::vector<ObjectHandle> found;
            for (ObjectHandle b : engine->findAllWithTag("balloon")) {
                Vec3 v = cam.worldToViewport(engine->worldPosition(b));
                if (v.x < 0.15f || v.x > 0.85f || v.y < 0.2f || v.y > 0.7f) continue;
                bool apart = true;
                for (ObjectHandle o : found) {
                    Vec3 d = engine->worldPosition(o) - engine->worldPosition(b);
                    apart = apart && d.x * d.x + d.y * d.y > 2.0f * 2.0f;
                }
                if (apart) found.push_back(b);
                if (found.size() == count) return found;
            }
            if (!window->pumpAndFrame(1.0 / 60)) break;
        }
        ADD_FAILURE() << "no " << count << " balloons on screen after 30 s";
        return {};
    }

    // The window's screenshot against the same frame drawn by the software renderer.
    void expectWindowMatchesSoftware() {
        ScreenSize size = window->renderer().drawableSize();
        ASSERT_TRUE(window->renderer().savePng(dir / "window.png"));
        auto canvas = SdlRenderer::createSoftware(engine->sprites(), SKYPOP_ASSET_DIR, size.width, size.height);
        engine->setRenderer(canvas.get());
        engine->draw();
        engine->setRenderer(&window->renderer());
        ASSERT_TRUE(canvas->savePng(dir / "canvas.png"));

        auto load = [](const std::filesystem::path& f) {
            SDL_Surface* png = IMG_Load(f.c_str());
            SDL_Surface* argb = png ? SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (png) SDL_FreeSurface(png);
            return argb;
        };
        SDL_Surface* shot = load(dir / "window.png");
        SDL_Surface* reference = load(dir / "canvas.png");
        ASSERT_TRUE(shot && reference) << IMG_GetError();
        EXPECT_EQ(shot->w, size.width);
        EXPECT_EQ(shot->h, size.height);
        if (shot->w == reference->w && shot->h == reference->h) {
            // Edges may be smoothed a little differently; the picture must be the same.
            double difference = 0;
            for (int y = 0; y < shot->h; ++y) {
                auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + y * shot->pitch);
                auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(reference->pixels) + y * reference->pitch);
                for (int x = 0; x < shot->w; ++x)
                    for (int sh : {0, 8, 16}) difference += std::abs(int((a[x] >> sh) & 0xff) - int((b[x] >> sh) & 0xff));
            }
            EXPECT_LT(difference / (3.0 * shot->w * shot->h), 4.0);
        }
        SDL_FreeSurface(shot);
        SDL_FreeSurface(reference);
    }

    void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event ev{};
        ev.key.type = type;
        ev.key.windowID = SDL_GetWindowID(GameWindowTestAccess::window(*window));
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.repeat = repeat ? 1 : 0;
        ev.key.keysym.sym = sym;
        ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        push(ev);
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
};

TEST_F(WindowTest, ClickOnABalloonPopsIt) {
    startPlaying();
    std::vector<ObjectHandle> balloons = waitForBalloons(1);
    ASSERT_EQ(balloons.size(), 1u);
    const int before = BalloonSpawner::find(*engine)->score;
    Vec2 at = windowPointOf(balloons[0]);
    mouse(SDL_MOUSEBUTTONDOWN, at);
    frames(1);
    mouse(SDL_MOUSEBUTTONUP, at);
    frames(30);  // the pop's little swell, then the points
    EXPECT_GT(BalloonSpawner::find(*engine)->score, before);
    EXPECT_FALSE(engine->alive(balloons[0]));
}

TEST_F(WindowTest, FingersPopAndTheirEchoClicksDoNot) {
    startPlaying();
    std::vector<ObjectHandle> balloons = waitForBalloons(2);
    ASSERT_EQ(balloons.size(), 2u);
    // SDL reports every touch a second time as a mouse click from the touch "mouse".
    finger(SDL_FINGERDOWN, windowPointOf(balloons[0]), 7);
    mouse(SDL_MOUSEBUTTONDOWN, windowPointOf(balloons[1]), SDL_TOUCH_MOUSEID);
    frames(1);
    finger(SDL_FINGERUP, windowPointOf(balloons[0]), 7);
    mouse(SDL_MOUSEBUTTONUP, windowPointOf(balloons[1]), SDL_TOUCH_MOUSEID);
    frames(30);
    EXPECT_FALSE(engine->alive(balloons[0]));
    EXPECT_TRUE(engine->alive(balloons[1]));
    EXPECT_GT(BalloonSpawner::find(*engine)->score, 0);
}

TEST_F(WindowTest, QuitEventEndsTheLoopAfterTheQuitSteps) {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    push(ev);
    EXPECT_FALSE(window->pumpAndFrame(1.0 / 60));
    EXPECT_TRUE(engine->hasQuit());
    EXPECT_FALSE(window->pumpAndFrame(1.0 / 60));
}

// The loop turned inside out, as the browser drives it: one frame a call, a stall clamped to a
// short step, false once the game has quit.
TEST_F(WindowTest, WindowLoopRunsOneFrameACallUntilTheGameQuits) {
    std::unique_ptr<WindowLoop> loop;
    reopen([&] { loop = WindowLoop::open(*engine, WindowOptions{}); });
    ASSERT_TRUE(loop);
    const uint64_t frame = engine->clock().frameCount;
    const double time = engine->clock().unscaledTime;
    EXPECT_TRUE(loop->iterate(1.0 / 60));
    EXPECT_TRUE(loop->iterate(5.0));
    EXPECT_EQ(engine->clock().frameCount, frame + 2);
    EXPECT_NEAR(engine->clock().unscaledTime - time, 1.0 / 60 + 0.1, 1e-9) << "five seconds away are a tenth";
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    push(ev);
    EXPECT_FALSE(loop->iterate(1.0 / 60));
    EXPECT_TRUE(engine->hasQuit());
}

TEST_F(WindowTest, ScreenshotOfTheWindowMatchesTheSameFrameDrawnInSoftware) {
    frames(2);
    expectWindowMatchesSoftware();
}

TEST_F(WindowTest, ResizedWindowDrawsAtItsNewSize) {
    frames(2);
    SDL_SetWindowSize(GameWindowTestAccess::window(*window), 960, 540);
    for (int i = 0; i < 120 && engine->screen().width != 960; ++i) frames(1);
    frames(2);
    EXPECT_EQ(engine->screen().width, 960);
    EXPECT_EQ(engine->screen().height, 540);
    expectWindowMatchesSoftware();
}

TEST(FrameTimeSummary, NearestRankPercentiles) {
    std::vector<double> ms;
    for (int i = 100; i >= 1; --i) ms.push_back(i);  // order must not matter
    EXPECT_EQ(frameTimeSummary(ms), "frame time ms: p50 50.00 p95 95.00 p99 99.00 max 100.00 (100 frames)");
    EXPECT_EQ(frameTimeSummary({16.7}), "frame time ms: p50 16.70 p95 16.70 p99 16.70 max 16.70 (1 frames)");
    EXPECT_EQ(frameTimeSummary({}), "frame time ms: p50 0.00 p95 0.00 p99 0.00 max 0.00 (0 frames)");
}

TEST(FirstWindow, GrowsWithTheDisplaysDpiAndFitsTheScreen) {
    struct Case {
        float dpi, scale;
    };
    for (Case c : {Case{96, 1}, Case{72, 1}, Case{0, 1}, Case{NAN, 1}, Case{144, 1.5f}, Case{192, 2}, Case{200, 2},
                   Case{288, 3}})
        EXPECT_EQ(displayScale(c.dpi), c.scale) << c.dpi;
    using Size = std::pair<int, int>;
    EXPECT_EQ(firstWindowSize(540, 960, 2, 3840, 2160), (Size{1080, 1920})) << "a 4K screen at 192 dpi";
    EXPECT_EQ(firstWindowSize(540, 960, 1, 1920, 1080), (Size{540, 960}));
    EXPECT_EQ(firstWindowSize(540, 960, 2, 1920, 1080), (Size{585, 1040})) << "shrunk under a title bar, same shape";
    EXPECT_EQ(firstWindowSize(540, 960, 1, 1366, 768), (Size{409, 728}));
    EXPECT_EQ(firstWindowSize(540, 960, 1.5f, 0, 0), (Size{810, 1440})) << "no usable size known: nothing to fit";
}

// The class is what a desktop matches against the launcher's StartupWMClass.
TEST_F(WindowTest, TheWindowsClassIsTheDesktopId) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(GameWindowTestAccess::window(*window), &info)) << SDL_GetError();
    if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not an X11 window";
    // SDL has loaded Xlib already; it is asked through that copy, so the test links no X.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(x11);
    struct ClassHint {
        char* name;
        char* className;
    };
    using GetClassHint = int (*)(Display*, Window, ClassHint*);
    using Free = int (*)(void*);
    auto getClassHint = reinterpret_cast<GetClassHint>(dlsym(x11, "XGetClassHint"));
    auto xFree = reinterpret_cast<Free>(dlsym(x11, "XFree"));
    ASSERT_TRUE(getClassHint && xFree);
    ClassHint hint{};
    ASSERT_NE(getClassHint(info.info.x11.display, info.info.x11.window, &hint), 0);
    EXPECT_STREQ(hint.className, "org.skypop.Skypop");
    EXPECT_STREQ(hint.name, "org.skypop.Skypop");
    xFree(hint.name);
    xFree(hint.className);
    dlclose(x11);
}

TEST_F(WindowTest, EscapePausesTheGameOnceHoweverLongItIsHeld) {
    EXPECT_STREQ(SDL_GetWindowTitle(GameWindowTestAccess::window(*window)), "Skypop");
    startPlaying();
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);
    frames(1);
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused);
    ASSERT_TRUE(engine->find("PauseOverlay"));
    key(SDL_KEYUP, SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused);
}

TEST_F(WindowTest, F11TogglesTheWholeScreenAndBack) {
    auto full = [&] {
        return (SDL_GetWindowFlags(GameWindowTestAccess::window(*window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    // The scene follows: the pause button keeps to the right edge of whatever the view is.
    auto pauseOnTheEdge = [&] {
        const Bounds b = engine->spriteRenderer(engine->find("PauseButton"))->bounds();
        return std::abs(b.maxX - engine->mainCamera()->viewBounds().maxX) < 1e-3f;
    };
    auto screen = [&] {
        const ScreenSize s = engine->screen();
        return std::pair{s.width, s.height};
    };
    ASSERT_FALSE(full());
    const auto windowed = screen();
    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYDOWN, SDLK_F11, true);  // held: no flicker back and forth
    frames(2);
    EXPECT_TRUE(full());
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    EXPECT_EQ(screen(), (std::pair{display.w, display.h}));
    EXPECT_TRUE(pauseOnTheEdge());
    key(SDL_KEYUP, SDLK_F11);
    key(SDL_KEYDOWN, SDLK_F11);
    frames(2);
    EXPECT_FALSE(full());
    EXPECT_EQ(screen(), windowed);
    EXPECT_TRUE(pauseOnTheEdge());

    // Started full screen, F11 leads to the window the game opens without --fullscreen.
    WindowOptions fullscreen;
    fullscreen.fullscreen = true;
    reopen(fullscreen);
    frames(2);
    EXPECT_TRUE(full()) << "full screen once the first picture is up";
    EXPECT_EQ(screen(), (std::pair{display.w, display.h}));
    key(SDL_KEYDOWN, SDLK_F11);
    // A loaded machine's X server may take a few frames to tell the new size.
    for (int i = 0; i < 120 && screen() != windowed; ++i) frames(1);
    EXPECT_FALSE(full());
    EXPECT_EQ(screen(), windowed);
}

// Without --size the window grows with the desktop's scale; GDK_SCALE stands in for it where
// the X server does not know its screen's size (as Xvfb does not).
TEST_F(WindowTest, AHighDpiDesktopGetsABiggerFirstWindow) {
#if defined(__SANITIZE_ADDRESS__)
    // SDL's X11 DPI query leaks a buffer of Xlib's extension library that SDL loads and unloads
    // itself, out of reach of any suppression: not ours, and the release build runs this test.
    GTEST_SKIP() << "SDL's DPI query leaks inside a library it unloads";
#endif
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0) GTEST_SKIP() << "the display has a DPI of its own";
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    setenv("GDK_SCALE", "2", 1);
    WindowOptions scaled;
    scaled.scaleToDisplay = true;
    reopen(scaled);
    unsetenv("GDK_SCALE");
    int w = 0, h = 0;
    SDL_GetWindowSize(GameWindowTestAccess::window(*window), &w, &h);
    EXPECT_EQ((std::pair{w, h}), firstWindowSize(540, 960, 2, usable.w, usable.h));
    EXPECT_GT(h, 960);
}

// A window of the size the player gave, on a desktop that scales its programs by two: the game
// takes the desktop's word for a fingertip, and its buttons grow to match.
TEST_F(WindowTest, TheDesktopsScaleReachesTheGameAndItsButtons) {
    setenv("GDK_SCALE", "2", 1);
    reopen(WindowOptions{});
    unsetenv("GDK_SCALE");
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "the desktop scales the window itself";
    EXPECT_EQ(engine->screen().width, 540) << "the window opens at the engine's own size";
    EXPECT_EQ(engine->screen().pixelsPerDp, 2);
    frames(2);
    const Bounds pause = engine->spriteRenderer(engine->find("PauseButton"))->bounds();
    EXPECT_GE(pause.height() * engine->mainCamera()->pixelsPerUnit(), 96 - 1e-2f);
}

// The play scene waiting on its how-to-play card shows nothing new from frame to frame, on a
// desktop that scales its programs by two as on one that does not: no frame is drawn again.
TEST_F(WindowTest, AStillSceneIsNotDrawnAgainAtAnyDesktopScale) {
    for (const char* scale : {"1", "2"}) {
        setenv("GDK_SCALE", scale, 1);
        reopen(WindowOptions{});
        unsetenv("GDK_SCALE");
        frames(90);  // the first pictures, and the banner that comes in after a moment
        int drawn = 0;
        for (int i = 0; i < 30; ++i) {
            frames(1);
            drawn += engine->drewLastFrame() ? 1 : 0;
        }
        EXPECT_EQ(drawn, 0) << "GDK_SCALE=" << scale << ", " << engine->screen().pixelsPerDp << " pixels a dp";
    }
}

}  // namespace
}  // namespace sky::test

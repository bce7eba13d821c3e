#include "platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Engine.h"
#include "platform/Threads.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/storage/AssetFolder.h"

namespace sky {

namespace {

constexpr int kMousePointer = -1;

// Our balloon in the title bar and the task switcher, drawn from its SVG at a size window
// managers scale down well. A missing icon leaves the system's own: not worth stopping for.
void setIcon(SDL_Window* window) {
    std::string file;
    try {
        file = (assetFolder() / "icon.svg").string();
    } catch (const std::runtime_error&) {
        return;
    }
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return;
    if (SDL_Surface* icon = IMG_LoadSizedSVG_RW(rw, 128, 128)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_RWclose(rw);
}

// Screen coordinates per device-independent pixel. On X11 screen coordinates are the display's
// own pixels: the display's DPI where the X server knows its size, else the scale the desktop
// gives its X11 programs (GDK_SCALE, a whole number). Where the desktop scales windows itself
// (Wayland, with SDL_WINDOW_ALLOW_HIGHDPI) it is 1, and the drawable's pixels per screen
// coordinate say the rest (GameWindow::screenSize). The DPI is asked only for a window sized
// from the display: SDL asks Xlib through an extension library it loads for the call and
// leaves a buffer of behind, and a window of a size the player gave does well enough with the
// desktop's own word.
float desktopScale(const WindowOptions& o, int display) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return 1;
    float dpi = 0;
    if (o.scaleToDisplay && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) return displayScale(dpi);
    if (const char* gdk = SDL_getenv("GDK_SCALE")) return displayScale(96.0f * float(std::clamp(SDL_atoi(gdk), 1, 8)));
    return 1;
}

// The window's size in screen coordinates: it grows with the display's DPI (a 192 dpi screen
// gets twice the pixels) unless the player gave it. A window bigger than the screen (960 tall
// on a small laptop) is shrunk, keeping its shape, so the whole play field shows.
std::pair<int, int> windowedSize(const WindowOptions& o, float scale, int display) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {};
    return firstWindowSize(std::max(1, o.width), std::max(1, o.height), o.scaleToDisplay ? scale : 1, usable.w,
                           usable.h);
}

// The scene may already have started its music on the silent device the engine began with;
// those sources start again on the new device.
void switchAudio(Engine& e, std::unique_ptr<Audio> device) {
    std::vector<ComponentHandle> playing;
    for (ObjectHandle h : e.sceneObjects()) {
        const GameObject* o = e.object(h);
        if (!o) continue;
        for (const auto& c : o->components())
            if (auto* s = dynamic_cast<AudioSource*>(c.get()); s && s->isPlaying()) {
                s->stop();
                playing.push_back(s->handle());
            }
    }
    e.setAudio(std::move(device));
    for (ComponentHandle h : playing)
        if (auto* s = dynamic_cast<AudioSource*>(e.component(h))) s->play();
}

}  // namespace

GameWindow::GameWindow(Engine& engine, std::unique_ptr<SdlContext> context)
    : engine_(engine), context_(std::move(context)) {}

GameWindow::~GameWindow() {
    if (engine_.renderer() == renderer_.get()) engine_.setRenderer(nullptr);
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

std::unique_ptr<GameWindow> GameWindow::open(Engine& engine, const WindowOptions& options) {
    // A click that brings the window to the front also pops: a child taps once, not twice.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A desktop compositor stays on: this is a windowed game, not a benchmark.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Read when the window is made; a class the user set for their own window rules wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
    // On Linux, without a Wayland display to name, nor the runtime folder its socket would be
    // in, there is no Wayland to find, and trying says so on stderr: go straight to X11, then
    // to the no-display message. A driver the user asks for (SDL_VIDEODRIVER) still wins. A
    // browser has neither variable and only its own driver.
    if (std::string(SDL_GetPlatform()) == "Linux" && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    std::unique_ptr<SdlContext> context;
    try {
        context = std::make_unique<SdlContext>(SDL_INIT_VIDEO);
    } catch (const std::runtime_error& e) {
        throw NoDisplayError(e.what());
    }
    // With no display SDL falls back to drawing into memory, which nobody would see. Someone
    // who asks for such a driver on purpose (SDL_VIDEODRIVER) gets it; a variable set to
    // nothing asks for nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((name == "offscreen" || name == "dummy") && (!asked || !*asked))
        throw NoDisplayError("SDL found only its " + name + " video driver");
    if (options.displayFound) options.displayFound();
    std::unique_ptr<GameWindow> w(new GameWindow(engine, std::move(context)));

    w->desktopScale_ = desktopScale(options, 0);
    const auto [windowedWidth, windowedHeight] = windowedSize(options, w->desktopScale_, 0);
    int width = windowedWidth, height = windowedHeight;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // F11 from the whole screen goes back to the window the game would have opened.
    w->windowed_[0] = w->windowed_[1] = int(SDL_WINDOWPOS_CENTERED);
    w->windowed_[2] = windowedWidth;
    w->windowed_[3] = windowedHeight;
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    SDL_Rect display;
    if (options.fullscreen) {
        // Asking for the whole screen as the window is made costs a few hundred milliseconds
        // (SDL waits on the window manager, then the renderer on the new mode): the window
        // opens as big as the screen, and goes full screen once its first picture is up.
        // Without a window manager nobody grows the window to the screen: it is opened that
        // big, so the picture and the taps agree with what SDL takes for the window's size.
        w->fullscreenPending_ = true;
        if (SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
            x = display.x;
            y = display.y;
            width = display.w;
            height = display.h;
        }
    }
    w->window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    if (!w->window_) throw std::runtime_error(std::string("can't open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(w->window_, 160, 160);
    setIcon(w->window_);

    w->renderer_ = SdlRenderer::createForWindow(w->window_, engine.sprites(), assetFolder(), true, options.showPixels);
    engine.setRenderer(w->renderer_.get());
    w->setScreen();
    // Everything rasterised before the first frame, so the first balloons don't stutter, where
    // worker threads share the work. The browser has none: there every scene's art at a
    // phone's pixels held the first frame back by seconds, and all of it at once was the peak
    // of its memory (which a browser never gives back), so each sprite is made as it is first
    // drawn, the first scene's for the first frame, a later scene's as it opens.
    if (const Camera* cam = engine.mainCamera(); cam && kOwnThreads) w->renderer_->rasteriseAll(cam->pixelsPerUnit());
    return w;
}

void GameWindow::toggleFullscreen() {
    // Before its first picture a --fullscreen window counts as full screen already.
    const bool full = fullscreenPending_ ||
                      (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreenPending_ = false;
    if (full) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowed_[2], windowed_[3]);
        SDL_SetWindowPosition(window_, windowed_[0], windowed_[1]);
    } else {
        SDL_GetWindowPosition(window_, &windowed_[0], &windowed_[1]);
        SDL_GetWindowSize(window_, &windowed_[2], &windowed_[3]);
        // As at start-up: with no window manager to grow the window, it is made as big as
        // the screen by hand, so the picture and the taps match what SDL counts on.
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) == 0) {
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    engine_.requestRedraw();
}

ScreenSize GameWindow::screenSize() const {
    ScreenSize d = renderer_->drawableSize();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    d.pixelsPerDp = desktopScale_ * (ww > 0 ? float(d.width) / float(ww) : 1.0f);
    return d;
}

void GameWindow::setScreen() {
    const ScreenSize screen = screenSize();
    renderer_->setPixelsPerDp(screen.pixelsPerDp);
    engine_.setScreen(screen);
}

Vec2 GameWindow::windowToScreen(Vec2 p) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    ScreenSize d = renderer_->drawableSize();
    if (ww <= 0 || wh <= 0) return {};
    return {p.x * float(d.width) / float(ww), (float(wh) - p.y) * float(d.height) / float(wh)};
}

void GameWindow::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: engine_.requestQuit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Escape goes to the game, which pauses or goes back a screen; F11 is the window's.
            if (ev.key.keysym.sym == SDLK_ESCAPE) {
                if (ev.type == SDL_KEYDOWN) engine_.keys().keyDown(Key::Escape);
                else engine_.keys().keyUp(Key::Escape);
            } else if (ev.key.keysym.sym == SDLK_F11 && ev.type == SDL_KEYDOWN && !ev.key.repeat) {
                toggleFullscreen();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports each touch as a mouse click; the finger events below count it.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = windowToScreen({float(ev.button.x), float(ev.button.y)});
            if (ev.type == SDL_MOUSEBUTTONDOWN) engine_.pointerDown(kMousePointer, p);
            else engine_.pointerUp(kMousePointer, p);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Each finger is its own pointer, so two fingers pop two balloons.
            const int pointer = int(uint64_t(ev.tfinger.fingerId) & 0x7fffffffu);
            ScreenSize d = renderer_->drawableSize();
            Vec2 p{ev.tfinger.x * float(d.width), (1.0f - ev.tfinger.y) * float(d.height)};
            if (ev.type == SDL_FINGERDOWN) engine_.pointerDown(pointer, p);
            else engine_.pointerUp(pointer, p);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                // The window's picture may be gone: a still screen must be drawn again. A new
                // size is read before every frame.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: engine_.requestRedraw(); break;
                default: break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            renderer_->dropTextures();
            engine_.requestRedraw();
            break;
        case SDL_RENDER_TARGETS_RESET: engine_.requestRedraw(); break;
        default: break;
    }
}

bool GameWindow::pumpAndFrame(double dt) {
    if (engine_.hasQuit()) return false;
    // The sound device opens, and the sounds are made, once the first picture is up: probing
    // it can take a tenth of a second and the music a quarter on a slow phone, and a child
    // sees the game before the music starts, not after. A frame later, so that in the browser
    // the picture reaches the page first.
    if (!audioOpened_ && firstPresented_ != std::chrono::steady_clock::time_point{}) {
        audioOpened_ = true;
        switchAudio(engine_, SdlAudio::open(engine_.log()));
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    // Resized, made full screen or back: the scenes lay themselves out again at the frame's start.
    setScreen();
    engine_.frame(dt);
    // The switch to the whole screen that --fullscreen asked for waits for the first picture too.
    if (firstPresented_ == std::chrono::steady_clock::time_point{} && engine_.drewLastFrame()) {
        firstPresented_ = std::chrono::steady_clock::now();
        if (fullscreenPending_) {
            fullscreenPending_ = false;
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            engine_.requestRedraw();
        }
    }
    return !engine_.hasQuit();
}

}  // namespace sky

#pragma once
// The game in a desktop window: mouse and touch in, pictures and sound out, one engine frame
// per display frame. GameWindow is one step of that loop, so a test can drive a real window
// frame by frame; runWindow (Desktop.h) is the whole loop.
#include <chrono>
#include <memory>

#include "platform/object/Math.h"
#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

struct SDL_Window;
union SDL_Event;

namespace sky {

class Engine;
class SdlContext;
class SdlRenderer;

class GameWindow {
public:
    // Opens the window, gives the engine its renderer, sound and screen size. Throws
    // NoDisplayError without a display, std::runtime_error when the window can't be made.
    static std::unique_ptr<GameWindow> open(Engine& engine, const WindowOptions& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Handles every waiting event, then runs one engine frame of `dt` seconds. False once the
    // engine has quit (the quit steps have run).
    bool pumpAndFrame(double dt);
    void handle(const SDL_Event& event);
    // F11: the desktop's whole screen and back.
    void toggleFullscreen();

    // Window points (from the top-left, what mouse events carry) to screen pixels from the
    // bottom-left (what the engine takes). They differ on a high-DPI display.
    Vec2 windowToScreen(Vec2 window) const;
    // The drawable's size, and its pixels per device-independent pixel on this display.
    ScreenSize screenSize() const;

    // When the first picture reached the screen.
    std::chrono::steady_clock::time_point firstPresented() const { return firstPresented_; }

    SdlRenderer& renderer() { return *renderer_; }

private:
    // The screen as it is now, given to the engine and to the renderer.
    void setScreen();
    friend struct GameWindowTestAccess;
    GameWindow(Engine& engine, std::unique_ptr<SdlContext> context);

    Engine& engine_;
    std::unique_ptr<SdlContext> context_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool audioOpened_ = false;
    bool fullscreenPending_ = false;
    float desktopScale_ = 1;  // screen coordinates per device-independent pixel
    int windowed_[4] = {};  // x, y, width, height before full screen
    std::chrono::steady_clock::time_point firstPresented_;
};

}  // namespace sky

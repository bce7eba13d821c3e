#pragma once
// The game in a desktop window: mouse and touch in, pictures and sound out, one engine frame
// per display frame. GameWindow is one step of that loop, so a test can drive a real window
// frame by frame; runWindow is the whole loop.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/object/Math.h"

struct SDL_Window;
union SDL_Event;

namespace sky {

class Engine;
class SdlContext;
class SdlRenderer;

// runWindow's status when there is no display to open a window on.
inline constexpr int kNoDisplay = 3;

struct WindowOptions {
    int width = 540, height = 960;
    bool fullscreen = false;
    bool stats = false;  // print frame-time percentiles at exit
    std::string title = "Skypop";
    // When the program started, for the start-up time that --stats reports.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Told why, when there is no display to open the window on.
    std::function<void(const std::string& reason)> noDisplayMessage;
};

// Thrown by GameWindow::open when SDL's video can't start at all.
struct NoDisplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

    // Window points (from the top-left, what mouse events carry) to and from screen pixels
    // from the bottom-left (what the engine takes). They differ on a high-DPI display.
    Vec2 windowToScreen(Vec2 window) const;
    Vec2 screenToWindow(Vec2 screen) const;

    // When the first picture reached the screen.
    std::chrono::steady_clock::time_point firstPresented() const { return firstPresented_; }

    SDL_Window* window() const { return window_; }
    SdlRenderer& renderer() { return *renderer_; }

private:
    GameWindow(Engine& engine, std::unique_ptr<SdlContext> context);

    Engine& engine_;
    std::unique_ptr<SdlContext> context_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool audioOpened_ = false;
    std::chrono::steady_clock::time_point firstPresented_;
};

// Runs the game in a window until it quits. Returns 0, or kNoDisplay (after noDisplayMessage)
// when there is no display.
int runWindow(Engine& engine, const WindowOptions& options);

// "frame time ms: p50 X p95 Y p99 Z max W (N frames)" for frame times in milliseconds.
std::string frameTimeSummary(std::vector<double> milliseconds);

}  // namespace sky

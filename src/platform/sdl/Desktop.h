#pragma once
// The SDL backend as the program sees it, with none of SDL showing: the game in a window,
// and a canvas that draws into memory for headless screenshots.
#include <chrono>
#include <memory>
#include <vector>

#include "platform/image/ImageDecoder.h"
#include "platform/net/UrlOpener.h"
#include "platform/render/Canvas.h"
#include "platform/window/Window.h"

namespace sky {

class Engine;
class SpriteRegistry;

class GameWindow;

// The game in a window, one frame at a time, for a loop that is not ours: the browser calls
// iterate() from its own and gets control back after every frame. runWindow wraps it in the
// desktop's paced loop.
class WindowLoop {
public:
    // Null when there is no display (after options.noDisplayMessage). Throws
    // std::runtime_error when the window can't be made.
    static std::unique_ptr<WindowLoop> open(Engine& engine, const WindowOptions& options);
    ~WindowLoop();

    // One frame, `interval` seconds after the one before (a stall counts as a short step, not
    // a leap in time). False once the game has quit.
    bool iterate(double interval);
    bool hasVsync() const;
    // With --stats: start-up time and the frame times after the first second, on stdout.
    void report() const;

private:
    WindowLoop(std::unique_ptr<GameWindow> window, const WindowOptions& options);
    std::unique_ptr<GameWindow> window_;
    WindowOptions options_;
    std::vector<double> frameMs_;
    std::chrono::steady_clock::time_point counted_;
};

// Runs the game in a window until it quits. Returns 0, or kNoDisplay (after noDisplayMessage)
// when there is no display. Throws std::runtime_error when the window can't be made.
int runWindow(Engine& engine, const WindowOptions& options);

// Draws with the game's own art; needs no video driver. Throws std::runtime_error when SDL
// can't start.
std::unique_ptr<Canvas> createCanvas(const SpriteRegistry& sprites, int width, int height);

// PNG and JPEG pictures of downloaded ads, decoded by SDL2_image.
std::unique_ptr<ImageDecoder> createImageDecoder();
// The desktop's own way of opening a web address (the window build; headless runs only record).
std::unique_ptr<UrlOpener> createDesktopUrlOpener();

}  // namespace sky

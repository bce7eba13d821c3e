#pragma once
// What the program asks of a desktop window, whichever backend opens it (platform/sdl/Desktop.h).
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// runWindow's status when there is no display to open a window on.
inline constexpr int kNoDisplay = 3;

// Frames drawn in software onto a screen of the program's own, put where they are seen: `rgba`
// red-first pixels, `width` x `height`, opaque, and `count` rectangles (x, y, width, height) in
// `rects` that changed, all of it when `count` is negative.
using ShowPixels = std::function<void(const void* rgba, int width, int height, const int* rects, int count)>;

struct WindowOptions {
    int width = 540, height = 960;
    bool fullscreen = false;
    bool stats = false;  // print frame-time percentiles at exit
    std::string title = "Skypop";
    // When the program started, for the start-up time that --stats reports.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Told why, when there is no display to open the window on.
    std::function<void(const std::string& reason)> noDisplayMessage;
    // Runs once there is a display, before the window is made: a program starts its logs and
    // its first scene here, so that with no display it has written nothing.
    std::function<void()> displayFound = {};
    // The size above is in device-independent pixels and grows with the display's DPI; false
    // when the player asked for that many pixels exactly (--size).
    bool scaleToDisplay = false;
    // The window's class (X11) or app id (Wayland): the desktop file's name, so a desktop
    // ties the window to its launcher and icon.
    std::string appId = "org.skypop.Skypop";
    // Where frames drawn in software go when the window has no accelerated renderer and SDL's
    // own surface can't stand for its screen (a browser without WebGL: the page's canvas).
    // Unset, such a window draws through SDL's software renderer.
    ShowPixels showPixels = {};
};

// The pixels per device-independent pixel of a display of `dpi` dots per inch: 1 at the
// desktops' reference of 96 dpi, never less, in quarter steps so that art lands on whole pixels.
float displayScale(float dpi);

// The first window: `width` x `height` times `scale`, then shrunk, keeping its shape, to fit
// `usableWidth` x `usableHeight` less a title bar (a usable size of 0 fits anything).
std::pair<int, int> firstWindowSize(int width, int height, float scale, int usableWidth, int usableHeight);

// Thrown when the backend's video can't start at all.
struct NoDisplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "frame time ms: p50 X p95 Y p99 Z max W (N frames)" for frame times in milliseconds.
std::string frameTimeSummary(std::vector<double> milliseconds);

}  // namespace sky

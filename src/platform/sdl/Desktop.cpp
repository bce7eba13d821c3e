#include "platform/sdl/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

#include "platform/Engine.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/storage/AssetFolder.h"

namespace sky {

namespace {

constexpr double kMaxFrameSeconds = 0.1;  // a stall (a dragged window, a debugger) is not a leap in time
constexpr double kCapSeconds = 1.0 / 60;

// Holds frames to the display's pace. With vsync, presenting already waits; without it we
// sleep out the rest of a 60 Hz frame. A frame far shorter than any display's refresh means
// presenting did not wait after all (a virtual display, a hidden window), so that one sleeps
// too. Never a busy wait: a still screen must not burn a laptop's core.
class FramePacer {
public:
    explicit FramePacer(bool vsync) : vsync_(vsync), frequency_(double(SDL_GetPerformanceFrequency())) {
        next_ = now();
        last_ = next_;
    }

    // Waits as needed, and returns the seconds since the previous call.
    double wait() {
        if (!vsync_) {
            sleepUntil(next_);
            next_ = std::max(next_, now()) + kCapSeconds;  // late: the next frame gets a whole one
        } else if (now() - last_ < kNoWaitSeconds) {
            sleepUntil(last_ + kCapSeconds);
        }
        double t = now();
        double interval = t - last_;
        last_ = t;
        return interval;
    }

private:
    static constexpr double kNoWaitSeconds = 0.004;  // shorter than a 240 Hz refresh

    double now() const { return double(SDL_GetPerformanceCounter()) / frequency_; }
    void sleepUntil(double t) const {
        double remaining = t - now();
        if (remaining > 0.001) SDL_Delay(Uint32(remaining * 1000));
    }

    bool vsync_;
    double frequency_;
    double next_ = 0, last_ = 0;
};

}  // namespace

std::unique_ptr<WindowLoop> WindowLoop::open(Engine& engine, const WindowOptions& options) {
    try {
        return std::unique_ptr<WindowLoop>(new WindowLoop(GameWindow::open(engine, options), options));
    } catch (const NoDisplayError& e) {
        if (options.noDisplayMessage) options.noDisplayMessage(e.what());
        return nullptr;
    }
}

// The first second holds start-up (the sound device opening, the first pictures), which
// --stats reports on its own line: the frame times are the game running.
WindowLoop::WindowLoop(std::unique_ptr<GameWindow> window, const WindowOptions& options)
    : window_(std::move(window)), options_(options), counted_(std::chrono::steady_clock::now() + std::chrono::seconds(1)) {}

WindowLoop::~WindowLoop() = default;

bool WindowLoop::iterate(double interval) {
    if (options_.stats && std::chrono::steady_clock::now() >= counted_) frameMs_.push_back(interval * 1000.0);
    return window_->pumpAndFrame(std::min(interval, kMaxFrameSeconds));
}

bool WindowLoop::hasVsync() const { return window_->renderer().hasVsync(); }

void WindowLoop::report() const {
    if (!options_.stats) return;
    auto first = std::chrono::duration<double, std::milli>(window_->firstPresented() - options_.started).count();
    std::cout << "first frame presented after " << std::lround(first) << " ms\n";
    std::cout << frameTimeSummary(frameMs_) << std::endl;
}

int runWindow(Engine& engine, const WindowOptions& options) {
    std::unique_ptr<WindowLoop> loop = WindowLoop::open(engine, options);
    if (!loop) return kNoDisplay;
    FramePacer pacer(loop->hasVsync());
    double interval = kCapSeconds;
    while (loop->iterate(interval)) interval = pacer.wait();
    loop->report();
    return 0;
}

std::unique_ptr<Canvas> createCanvas(const SpriteRegistry& sprites, int width, int height) {
    return SdlRenderer::createSoftware(sprites, assetFolder(), width, height);
}

}  // namespace sky

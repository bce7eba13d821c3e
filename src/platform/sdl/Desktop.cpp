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

int runWindow(Engine& engine, const WindowOptions& options) {
    std::unique_ptr<GameWindow> window;
    try {
        window = GameWindow::open(engine, options);
    } catch (const NoDisplayError& e) {
        if (options.noDisplayMessage) options.noDisplayMessage(e.what());
        return kNoDisplay;
    }
    FramePacer pacer(window->renderer().hasVsync());
    std::vector<double> frameMs;
    double dt = kCapSeconds;
    // The first second holds start-up (the sound device opening, the first pictures), which
    // --stats reports on its own line: the frame times are the game running.
    const auto counted = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (window->pumpAndFrame(dt)) {
        double interval = pacer.wait();
        if (options.stats && std::chrono::steady_clock::now() >= counted) frameMs.push_back(interval * 1000.0);
        dt = std::min(interval, kMaxFrameSeconds);
    }
    if (options.stats) {
        auto first = std::chrono::duration<double, std::milli>(window->firstPresented() - options.started).count();
        std::cout << "first frame presented after " << std::lround(first) << " ms\n";
        std::cout << frameTimeSummary(std::move(frameMs)) << std::endl;
    }
    return 0;
}

std::unique_ptr<Canvas> createCanvas(const SpriteRegistry& sprites, int width, int height) {
    return SdlRenderer::createSoftware(sprites, assetFolder(), width, height);
}

}  // namespace sky

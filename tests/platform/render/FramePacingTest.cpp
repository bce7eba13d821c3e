#include "platform/render/FramePacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace sky {
namespace {

constexpr double kDisplay = 1.0 / 60;

// Play as a phone meets it: two seconds of moving balloons, then one of a still screen. A
// frame after a still one comes at the display's pace (`still`), one after a drawn one
// `drawn(i)` later. The factors said go into `said`.
struct Play {
    std::function<double(int)> drawn;
    double still = kDisplay;
};
void run(FramePacing& pacing, double seconds, const Play& play, std::vector<float>& said) {
    bool drew = false;
    double t = 0;
    for (int i = 0; t < seconds; ++i) {
        const double gap = drew ? play.drawn(i) : play.still;
        t += gap;
        if (const float f = pacing.frame(gap, drew); f < 1) said.push_back(f);
        drew = i % 180 < 120;
    }
}

TEST(FramePacing, ADeviceThatKeepsItsDisplaysPaceKeepsItsPixels) {
    struct Case {
        const char* what;
        Play play;
    };
    const Case cases[] = {
        {"every frame on time, a little jitter", {[](int i) { return kDisplay + (i % 3 - 1) * 0.0005; }}},
        {"a display at 30 frames a second", {[](int) { return 2 * kDisplay; }, 2 * kDisplay}},
        {"a frame missed now and then", {[](int i) { return i % 10 == 0 ? 2 * kDisplay : kDisplay; }}},
        {"a hidden page and a long frame of new art", {[](int i) { return i == 100 ? 3.0 : i == 400 ? 0.3 : kDisplay; }}},
        {"a new scene's art rasterised over its first frames, and the frames after it early",
         {[](int i) { return i % 180 < 5 ? 0.12 : i % 180 < 10 ? 0.006 : kDisplay; }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacing pacing;
        std::vector<float> said;
        run(pacing, 30, c.play, said);
        EXPECT_TRUE(said.empty());
    }
}

TEST(FramePacing, DrawnFramesThatComeLateLowerThePixelsUntilTheyKeepUp) {
    struct Case {
        const char* what;
        std::function<double(int)> drawn;
        double pace;  // what the drawn frames' gaps come to, most of them this or shorter
    };
    const Case cases[] = {
        // The browser starts each frame when the last picture is out (a headless one, say).
        {"each drawn frame 19 ms", [](int) { return 0.019; }, 0.019},
        // A display's vsync: a frame that misses waits for the next.
        {"every other frame missed", [](int i) { return i % 2 ? 2 * kDisplay : kDisplay; }, 2 * kDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacing pacing;
        std::vector<float> said;
        // Fewer pixels, and the frames keep up.
        run(pacing, 30, {[&](int i) { return said.empty() ? c.drawn(i) : kDisplay; }}, said);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NEAR(said[0], std::sqrt(kDisplay / c.pace) * 0.95, 0.02);
    }
}

TEST(FramePacing, ThePaceIsJudgedOnlyOnceTheDisplaysIsKnownAndAgainWhileStillLate) {
    FramePacing busy;  // drawing from the first frame: nothing known of the display yet
    int i = 0;
    for (; i < 600; ++i) EXPECT_EQ(busy.frame(0.03, true), 1.0f);
    for (; i < 660; ++i) busy.frame(kDisplay, false);
    std::vector<float> said;
    for (; i < 1200; ++i)
        if (const float f = busy.frame(0.03, true); f < 1) said.push_back(f);
    EXPECT_GE(said.size(), 2u) << "lowered again while still late, once settled";
}

}  // namespace
}  // namespace sky

// Alpha spans drawn onto a screen against the plain per-pixel sum they stand for, on pictures
// with every kind of pixel side by side, at every edge of a clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/AlphaSpans.h"

namespace sky::test {
namespace {

// The blend the spans promise, one channel at a time.
uint32_t reference(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((sc * a + dc * (256 - a)) >> 8) << shift;
    }
    return out;
}

struct Case {
    const char* name;
    int x, y;
    PixelRect clip;
};

TEST(AlphaSpans, DrawnLikeEachPixelBlendedOnItsOwn) {
    // Runs of clear, opaque and partial pixels of every length up to nine, so that partial
    // runs take both the four-at-a-time and the one-at-a-time blend, and odd alphas (1, 254).
    constexpr int kW = 37, kH = 11, kScreen = 48;
    std::mt19937 rng(7);
    std::vector<uint32_t> picture;
    const uint32_t alphas[] = {0, 255, 1, 128, 254};
    while (picture.size() < size_t(kW * kH)) {
        const uint32_t a = alphas[rng() % 5];
        for (int n = int(rng() % 9) + 1; n > 0; --n) {
            const uint32_t pa = a == 128 ? uint32_t(rng() % 253 + 1) : a;
            picture.push_back((pa << 24) | (rng() & 0xFFFFFFu));
        }
    }
    picture.resize(size_t(kW * kH));
    const AlphaSpans spans(picture.data(), kW, kH, kW);
    ASSERT_EQ(spans.width(), kW);
    ASSERT_EQ(spans.height(), kH);

    const Case cases[] = {
        {"inside", 5, 9, {0, 0, kScreen, kScreen}},
        {"off the left and top", -10, -4, {0, 0, kScreen, kScreen}},
        {"off the right and bottom", 30, 42, {0, 0, kScreen, kScreen}},
        {"cut by a band", 3, 2, {0, 6, kScreen, 3}},
        {"cut on both sides", 2, 2, {9, 0, 14, kScreen}},
        {"clip misses it", 2, 2, {0, 30, kScreen, 5}},
        {"wholly off", 60, 2, {0, 0, kScreen, kScreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> screen(size_t(kScreen * kScreen));
        for (uint32_t& p : screen) p = 0xFF000000u | (rng() & 0xFFFFFFu);
        std::vector<uint32_t> want = screen;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int sx = c.x + x, sy = c.y + y;
                if (sx < c.clip.x || sx >= c.clip.x + c.clip.width || sy < c.clip.y || sy >= c.clip.y + c.clip.height) continue;
                if (sx < 0 || sx >= kScreen || sy < 0 || sy >= kScreen) continue;
                uint32_t& d = want[size_t(sy * kScreen + sx)];
                d = reference(picture[size_t(y * kW + x)], d);
            }
        PixelRect clip = c.clip;  // the screen's own edge always cuts too, as a surface's clip does
        clip.width = std::min(clip.width, kScreen - clip.x);
        clip.height = std::min(clip.height, kScreen - clip.y);
        spans.drawOnto(screen.data(), kScreen, clip, c.x, c.y);
        int wrong = 0;
        for (size_t i = 0; i < screen.size(); ++i) wrong += (screen[i] & 0xFFFFFFu) != (want[i] & 0xFFFFFFu);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace sky::test

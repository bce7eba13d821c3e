#include "platform/render/FramePacing.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {
// Shorter gaps are two frames the browser ran back to back, longer ones a page that was
// hidden or a frame that rasterised a new scene's art: neither is the pace of drawing.
constexpr double kShortest = 0.004, kLongest = 0.25;
// Late by a twentieth: a device that keeps up comes within a per cent or two.
constexpr double kLate = 1.05;
// Judged by the drawn frame a quarter of the way from the latest: a GPU that can't keep up
// makes most frames late, or one in every two or three, while the few frames that rasterise a
// new scene's art say nothing of it.
constexpr size_t kJudgedAt = 45;
// Frames after a change of size that rasterise the art again and warm the GPU's caches.
constexpr int kSettleFrames = 30;
}  // namespace

float FramePacing::frame(double interval, bool previousDrew) {
    if (interval < kShortest || interval > kLongest) return 1;
    if (!previousDrew) {
        still_[stillSeen_++ % kKept] = interval;
        return 1;
    }
    if (settling_ > 0) {
        --settling_;
        return 1;
    }
    drawn_[drawnCount_++] = interval;
    if (drawnCount_ < kKept) return 1;
    drawnCount_ = 0;
    if (stillSeen_ < kKept / 2) return 1;  // no word yet of the display's pace
    std::array<double, kKept> still = still_;
    const size_t n = std::min(stillSeen_, kKept);
    std::nth_element(still.begin(), still.begin() + n / 2, still.begin() + n);
    const double display = still[n / 2];
    std::nth_element(drawn_.begin(), drawn_.begin() + kJudgedAt, drawn_.end());
    const double pace = drawn_[kJudgedAt];
    if (pace <= display * kLate) return 1;
    settling_ = kSettleFrames;
    // A GPU's time for a frame goes with its pixels, so with the sides scaled by the root of
    // the pace it keeps, and a little more to come in under it.
    return float(std::clamp(std::sqrt(display / pace) * 0.95, 0.5, 0.95));
}

}  // namespace sky

/*
 * Plain arithmetic for a desktop window, its first size and its frame-time report, with no state
 * kept between calls.
 */
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace sky {

std::string frameTimeSummary(std::vector<double> ms) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    std::sort(ms.begin(), ms.end());
    // Nearest rank: the smallest time that at least p of the frames did not exceed.
    auto pct = [&](double p) {
        if (ms.empty()) return 0.0;
        // With 10 frames, p50 takes rank 5 and p95 rounds 9.5 up to rank 10, the slowest; ranks
        // count from 1, hence the - 1 below.
        size_t rank = size_t(std::ceil(p * double(ms.size())));
        return ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
    };
    out << "frame time ms: p50 " << pct(0.50) << " p95 " << pct(0.95) << " p99 " << pct(0.99) << " max "
        << (ms.empty() ? 0.0 : ms.back()) << " (" << ms.size() << " frames)";
    return out.str();
}

float displayScale(float dpi) {
    constexpr float kReferenceDpi = 96;
    if (!std::isfinite(dpi) || dpi <= kReferenceDpi) return 1;
    // 144 dpi gives 1.5, while 100 dpi gives 4.17 quarters, rounded to 4, so 1.
    return std::round(dpi / kReferenceDpi * 4) / 4;
}

std::pair<int, int> firstWindowSize(int width, int height, float scale, int usableWidth, int usableHeight) {
    constexpr int kTitleBar = 40;
    double w = std::max(1.0, std::round(width * double(scale)));
    double h = std::max(1.0, std::round(height * double(scale)));
    if (usableWidth > 0 && usableHeight > kTitleBar) {
        // One factor for both sides keeps the shape: 540 x 960 in a usable 1920 x 520 leaves 480
        // of height, so 0.5 and 270 x 480.
        const double fit = std::min({1.0, usableWidth / w, (usableHeight - kTitleBar) / h});
        w = std::max(1.0, std::floor(w * fit));
        h = std::max(1.0, std::floor(h * fit));
    }
    return {int(w), int(h)};
}

}  // namespace sky

#include "platform/adnet/AdNetwork.h"

#include <algorithm>

namespace sky {

void AdEvent::subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void AdEvent::raise(const Ad& sender, const AdEventArgs& args) const {
    // Handlers run outside the lock: one may subscribe again or call back into its ad.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (const Handler& h : handlers) h(sender, args);
}

int smartBannerHeight(ScreenSize screen) {
    // Heights in density-independent points, as the big networks size smart banners: 32 on
    // short screens, 50 on phones, 90 on tall ones. We take the short side as a phone's 360
    // points, so the strip keeps its share of the screen at any window size.
    const int shortSide = std::max(1, std::min(screen.width, screen.height));
    const float pixelsPerPoint = float(shortSide) / 360.0f;
    const float tallPoints = float(screen.height) / pixelsPerPoint;
    const int points = tallPoints <= 400 ? 32 : tallPoints <= 720 ? 50 : 90;
    return int(float(points) * pixelsPerPoint + 0.5f);
}

}  // namespace sky

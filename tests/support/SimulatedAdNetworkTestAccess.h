#pragma once
// What a test may ask the simulated network that the game never does: how many ads were made,
// whether an interstitial is up, and a wait until nothing is due.
#include <chrono>
#include <mutex>

#include "platform/adnet/SimulatedAdNetwork.h"

namespace sky {

struct SimulatedAdNetworkTestAccess {
    static size_t bannerCount(const SimulatedAdNetwork& n) {
        std::lock_guard lock(n.mutex_);
        return n.banners_.size();
    }
    static size_t interstitialCount(const SimulatedAdNetwork& n) {
        std::lock_guard lock(n.mutex_);
        return n.interstitials_.size();
    }
    static bool interstitialOnScreen(const SimulatedAdNetwork& n) {
        std::lock_guard lock(n.mutex_);
        return !n.onScreen_.empty();
    }
    // Waits (wall-clock pace) until no event is due or being raised; false after timeoutSeconds.
    // Between frames nothing is raised while it waits, so it only says whether nothing is due.
    static bool waitIdle(SimulatedAdNetwork& n, double timeoutSeconds) {
        std::unique_lock lock(n.mutex_);
        if (n.raise_ == SimulatedAdNetwork::Raise::BetweenFrames) return !n.dueNow();
        return n.idle_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                [&] { return n.stop_ || (!n.running_ && n.jobs_.empty()); });
    }
};

}  // namespace sky

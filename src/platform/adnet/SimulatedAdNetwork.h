#pragma once
// The ad network we ship: a simulation good enough to build and test the game against. It
// fills or fails every load after a delay, raises every event from a thread of its own, draws
// a shown banner as a strip across the bottom of the screen and a shown interstitial over the
// whole screen, with its own close control ("CloseInterstitialButton"). While an interstitial
// is up it takes every tap; a tap on its body or on the banner raises the leaving-application
// event (nothing is opened), the close control closes it.
//
// Pace: with Pace::WallClock the delay is real time, as on a device. With Pace::Frames it is
// the engine's unscaled time, and each frame waits until the events due by then have been
// raised (still on the network's thread), so a headless run gives the same log every time.
//
// Raise::BetweenFrames starts no thread: each frame raises, on the calling thread and before it
// puts the ads on screen, the events due by then. Events come at the same frames as with a
// thread of its own at frame pace; at wall-clock pace, at the first frame after they are due.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/adnet/AdNetwork.h"
#include "platform/object/Handle.h"
#include "platform/Threads.h"

namespace sky {

struct SimulatedAdNetworkOptions {
    double delaySeconds = 0.3;  // from a load to its loaded or failed-to-load event
    bool fill = true;           // false: every load fails with errorMessage
    std::string errorMessage = "No fill";
};

class SimulatedAdNetwork : public AdNetwork {
public:
    using Options = SimulatedAdNetworkOptions;
    enum class Pace { WallClock, Frames };
    enum class Raise { OnOwnThread, BetweenFrames };

    explicit SimulatedAdNetwork(Options options = {}, Pace pace = Pace::Frames,
                                Raise raise = kOwnThreads ? Raise::OnOwnThread : Raise::BetweenFrames);
    ~SimulatedAdNetwork() override;  // stops the thread; events not raised yet are dropped

    BannerView* createBanner(std::string adUnitId, AdSize size, AdPosition position) override;
    InterstitialAd* createInterstitial(std::string adUnitId, AdOccasion occasion) override;
    void frame(Engine& engine) override;
    const Options& options() const { return options_; }

private:
    friend struct SimulatedAdNetworkTestAccess;
    class SimAd;
    class SimBanner;
    class SimInterstitial;
    // One ad on screen, drawn with objects of the active scene; made again after a scene load.
    struct Shown {
        SimAd* ad = nullptr;
        std::vector<ObjectHandle> objects;
    };

    double now() const;    // mutex_ held
    bool dueNow() const;   // mutex_ held: the first job is due
    void post(double delay, std::function<void()> run);  // mutex_ held
    void load(SimAd& ad, const AdRequest& request);
    void showInterstitial(SimInterstitial& ad);
    void closeInterstitial(SimAd* ad);
    void leaveApplication(SimAd* ad, bool banner);
    void run();
    void runFirstJob(std::unique_lock<std::mutex>& lock);  // the first due job, lock released meanwhile
    Color colorOf(const SimAd& ad) const;
    void syncBanner(Engine& e, SimAd* banner);
    void syncInterstitial(Engine& e, SimAd* interstitial);

    const Options options_;
    const Pace pace_;
    const Raise raise_;
    const std::chrono::steady_clock::time_point started_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: a job or a stop
    std::condition_variable idle_;  // waiters: the thread finished what was due
    // Due time, then the order they were posted in: the events of one moment keep their order.
    std::map<std::pair<double, uint64_t>, std::function<void()>> jobs_;
    uint64_t serial_ = 0;
    double frameTime_ = 0;  // Pace::Frames: the clock of the network
    bool running_ = false;  // a job is being run
    bool stop_ = false;
    std::deque<std::unique_ptr<SimBanner>> banners_;
    std::deque<std::unique_ptr<SimInterstitial>> interstitials_;
    std::deque<SimAd*> onScreen_;  // shown interstitials, the one drawn first
    std::thread thread_;                 // started by the first job

    // Main thread only.
    Shown banner_, interstitial_;
};

}  // namespace sky

#pragma once
// The only component that talks to the ad network: a banner at the bottom for as long as it
// lives, and interstitials on request that show themselves once loaded. Every ad event is
// answered with a line in the log and nothing else.
//
// Threads: the network raises its events on its own thread, straight into the handlers. So
// the handlers and the interstitial handle live in a part of their own (Handlers), shared
// with the network's subscriptions: an interstitial that loads after this controller and its
// scene are gone is still shown. The handle is the only value both threads touch; it is read
// and replaced atomically, with no lock.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/adnet/AdNetwork.h"
#include "platform/object/Component.h"

namespace sky {

class Log;

// The targeting every request carries, from the configuration file. An option left empty is
// not set on the request at all.
struct AdTargeting {
    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    std::optional<Gender> gender;
    std::optional<AdDate> birthday;
    std::optional<bool> childDirectedTreatment;
    std::vector<std::pair<std::string, std::string>> extras;
};

// What the publisher sets: the ad units and the targeting.
struct NetworkAdsConfig {
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    AdTargeting targeting;
};

class GoogleMobileAdsDemoScript final : public ComponentOf<GoogleMobileAdsDemoScript> {
public:
    class Handlers {
    public:
        explicit Handlers(Log& log) : log_(log) {}
        void HandleAdLoaded(const Ad& sender, const AdEventArgs& args);
        void HandleAdFailedToLoad(const Ad& sender, const AdEventArgs& args);
        void HandleAdOpened(const Ad& sender, const AdEventArgs& args);
        void HandleAdClosed(const Ad& sender, const AdEventArgs& args);
        void HandleAdLeftApplication(const Ad& sender, const AdEventArgs& args);
        void HandleInterstitialLoaded(const Ad& sender, const AdEventArgs& args);
        void HandleInterstitialFailedToLoad(const Ad& sender, const AdEventArgs& args);
        void HandleInterstitialOpened(const Ad& sender, const AdEventArgs& args);
        void HandleInterstitialClosed(const Ad& sender, const AdEventArgs& args);
        void HandleInterstitialLeftApplication(const Ad& sender, const AdEventArgs& args);
        void ShowInterstitial();

        std::atomic<InterstitialAd*> interstitial{nullptr};  // the latest request's; the network owns it

    private:
        Log& log_;
    };

    static NetworkAdsConfig config;  // set by the program from its configuration file

    BannerView* bannerView = nullptr;  // the network owns it

    GoogleMobileAdsDemoScript() = default;
    // A copy has ads of its own, made when it starts.
    GoogleMobileAdsDemoScript(const GoogleMobileAdsDemoScript&) : ComponentOf() {}
    ~GoogleMobileAdsDemoScript() override;

    void start() override;
    void onDestroy() override;

    void RequestBanner();
    // The occasion tells a web network where the break falls; the rules of GoogleAdManager give it.
    void RequestInterstitial(AdOccasion occasion = AdOccasion::Start);
    static AdRequest createAdRequest();
    void ShowInterstitial() { handlers().ShowInterstitial(); }

private:
    friend struct GoogleMobileAdsDemoScriptTestAccess;
    Handlers& handlers();
    std::shared_ptr<Handlers> handlers_;
    // The live controllers, as the design keeps them; nothing in the game reads the list.
    static std::vector<GoogleMobileAdsDemoScript*> allInstances;
};

}  // namespace sky

#pragma once
// The mobile ad network SDK, as the game sees it: banners and interstitials that load with a
// request and tell what happens to them through five events.
//
// Threads: like a real ad SDK, a network raises the events from a thread of its own, not from
// the frame loop, so a handler must not touch game state. Every call below may be made from
// any thread. The ads a network hands out stay valid for as long as the network lives, and so
// do their subscriptions.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adnet/AdRequest.h"
#include "platform/render/Renderer.h"

namespace sky {

class Engine;
class Ad;

struct AdEventArgs {
    std::string message;  // failed to load: the network's reason; empty for the other events
};

class AdEvent {
public:
    using Handler = std::function<void(const Ad& sender, const AdEventArgs& args)>;
    void subscribe(Handler handler);
    // Networks only: calls every handler, in the order they subscribed, on the calling thread.
    void raise(const Ad& sender, const AdEventArgs& args) const;

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

class Ad {
public:
    virtual ~Ad() = default;
    AdEvent onAdLoaded;
    AdEvent onAdFailedToLoad;
    AdEvent onAdOpening;
    AdEvent onAdClosed;
    AdEvent onAdLeavingApplication;

    virtual void loadAd(const AdRequest& request) = 0;
    virtual const std::string& adUnitId() const = 0;
};

// Smart: the network fits the banner to the screen, full width, its height by the screen's.
enum class AdSize { SmartBanner };
enum class AdPosition { Bottom };

// The pixel height a smart banner takes on a screen of this size. Scenes keep their controls
// out of that strip at the bottom.
int smartBannerHeight(ScreenSize screen);

class BannerView : public Ad {
public:
    virtual void show() = 0;
    virtual void hide() = 0;
};

class InterstitialAd : public Ad {
public:
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
};

// Why the game asks for an interstitial. A mobile network does not care; a web network places
// each ad break by its occasion (and may show fewer at one than at another).
enum class AdOccasion { Start, GameOver, Pause };

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual BannerView* createBanner(std::string adUnitId, AdSize size, AdPosition position) = 0;
    virtual InterstitialAd* createInterstitial(std::string adUnitId, AdOccasion occasion) = 0;
    // The engine calls this on the main thread once a frame, after scene loads and before
    // drawing: the network puts its ads on screen with scene objects of its own.
    virtual void frame(Engine& engine) = 0;
};

}  // namespace sky

#pragma once
// The ad network of a web page: AdSense's ad placement API for games. The page loads the
// network's script once (with the publisher's client id and, for a children's game, the tags
// for child-directed treatment), calls adConfig() once, and asks for each interstitial with
// adBreak({type, name, beforeAd, afterAd, adBreakDone}). The network decides whether an ad
// shows; adBreakDone always comes last, with a breakStatus.
//
// The ad events the game hears come from those callbacks:
//   beforeAd     loaded, then opening (the ad is up as soon as beforeAd returns)
//   afterAd      closed
//   adBreakDone  without a beforeAd before it: failed to load, its breakStatus the message
// The game is held still and silent in beforeAd and let go in afterAd, both at once, as the
// network asks (`holdGame`). The network tells of no clicks: no leaving-application event.
//
// A break asked before the script has loaded (or after it failed) fails at once as "notReady",
// as the network itself answers before it is ready: queued, it would come up minutes later in
// another game. A break asked while another is still under way fails too ("another ad break is
// under way"): two ads back to back is not what a child should get. Neither is tried again.
//
// The banner is a display unit (an <ins> of the network's) over the bottom strip, as high as a
// smart banner; without a unit in the configuration there is no banner at all. Offline, or with
// the script blocked or silent for too long, the game plays on and says once in the log that
// ads are unavailable; nothing waits for the network.
//
// Threads: the browser has one. Callbacks arrive between frames, in the browser's own turns;
// failures decided by us wait for the next frame's ad step, as the simulation's events do.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/adnet/AdNetwork.h"
#include "platform/adnet/WebAdsOptions.h"

namespace sky {

class H5AdNetwork : public AdNetwork {
public:
    // Adds the network's script to the page. `holdGame(true)` stops the game and its sound,
    // `holdGame(false)` lets it go on. One network per page.
    H5AdNetwork(WebAdsOptions options, std::function<void(bool hold)> holdGame);
    ~H5AdNetwork() override;

    BannerView* createBanner(std::string adUnitId, AdSize size, AdPosition position) override;
    InterstitialAd* createInterstitial(std::string adUnitId, AdOccasion occasion) override;
    void frame(Engine& engine) override;
    const WebAdsOptions& options() const { return options_; }

    // From the page's script.
    void scriptSettled(bool loaded);
    void breakStep(int id, int step, const std::string& status);
    void bannerStatus(int id, const std::string& status);

private:
    class Banner;
    class Interstitial;
    enum class Script { Loading, Loaded, Unavailable };

    void load(Interstitial& ad);
    void load(Banner& banner);
    void failLater(Ad& ad, std::string message);

    const WebAdsOptions options_;
    const std::function<void(bool)> holdGame_;
    Script script_ = Script::Loading;
    bool unavailable_ = false, saidUnavailable_ = false;  // said in the log at the next frame
    int running_ = -1;  // the break under way: asked, and its adBreakDone not yet come
    std::deque<std::unique_ptr<Banner>> banners_;
    std::deque<std::unique_ptr<Interstitial>> interstitials_;
    std::vector<std::pair<Ad*, std::string>> failures_;  // raised at the next frame
};

}  // namespace sky

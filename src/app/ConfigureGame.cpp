/*
 * Copies a Config into the static members the game reads, and rebuilds one from them for
 * reporting. The two functions mirror each other, so a setting added to the first belongs in the
 * second too. The ad networks' own options are the exception: they are read back from the network
 * the engine holds.
 */
#include "app/ConfigureGame.h"

#include "ads/crosspromo/ZebAdsClient.h"
#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "game/GrownUpGate.h"
#include "game/SharePopupScript.h"
#include "platform/Engine.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/sdl/Desktop.h"
#include "scenes/Scenes.h"
#if defined(__EMSCRIPTEN__)
#include "platform/web/H5AdNetwork.h"
#endif

namespace sky {

void configureGame(Engine& e, const Config& config) {
    registerGame(e);
    e.setImageDecoder(createImageDecoder());
    e.setCanvasMaker(createCanvas);
    ZebAdsClient::service.baseUrl = config.adServiceBaseUrl;
    ZebAdsClient::service.appId = config.appId;
    GoogleMobileAdsDemoScript::config = config.networkAds();
    GrownUpGate::beforeLinks = config.grownUpGateBeforeLinks;
    SharePopupScript::gameUrl = config.gameUrl;
}

nlohmann::ordered_json appliedConfiguration(Engine& e) {
    Config c;
    c.adServiceBaseUrl = ZebAdsClient::service.baseUrl;
    c.appId = ZebAdsClient::service.appId;
    const NetworkAdsConfig& ads = GoogleMobileAdsDemoScript::config;
    c.bannerAdUnitId = ads.bannerAdUnitId;
    c.interstitialAdUnitId = ads.interstitialAdUnitId;
    c.adRequest = ads.targeting;
    c.grownUpGateBeforeLinks = GrownUpGate::beforeLinks;
    c.gameUrl = SharePopupScript::gameUrl;
    // The cast gives null when another network runs; the defaults then left in c.adNetwork are
    // erased below.
    const auto* simulated = dynamic_cast<const SimulatedAdNetwork*>(&e.adNetwork());
    if (simulated) c.adNetwork = simulated->options();
#if defined(__EMSCRIPTEN__)
    const auto* web = dynamic_cast<const H5AdNetwork*>(&e.adNetwork());
    if (web) c.webAds = web->options();
#else
    // Always null outside the browser build, so the web keys are always erased there.
    const void* web = nullptr;
#endif
    // configJson writes every key, so those of a network that isn't running have to be taken out
    // again.
    nlohmann::ordered_json j = configJson(c);
    if (!simulated)
        for (const char* key : kSimulatedAdNetworkKeys) j.erase(key);
    if (!web)
        for (const char* key : kWebAdNetworkKeys) j.erase(key);
    return j;
}

}  // namespace sky

#include "app/ConfigureGame.h"

#include "ads/crosspromo/ZebAdsClient.h"
#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "game/SharePopupScript.h"
#include "menus/GrownUpGate.h"
#include "platform/Engine.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/sdl/Desktop.h"
#include "scenes/Scenes.h"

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
    const auto* simulated = dynamic_cast<const SimulatedAdNetwork*>(&e.adNetwork());
    if (simulated) c.adNetwork = simulated->options();
    nlohmann::ordered_json j = configJson(c);
    if (!simulated)
        for (const char* key : {"adNetworkDelaySeconds", "adNetworkFill", "adNetworkErrorMessage"}) j.erase(key);
    return j;
}

}  // namespace sky

/*
 * Start sets a delayed call by name, which then requests the ad.
 */
#include "ads/crosspromo/FullScreenAdManager.h"

namespace sky {

// The text must match the name listed in methods().
void FullScreenAdManager::start() { engine().invoke(*this, "ShowZebFullScreenAd", 5); }

void FullScreenAdManager::ShowZebFullScreenAd() {
    runLoggingErrors(engine(), [&] { ZebAdsClient::ShowFullScreenAd(engine()); });
}

}  // namespace sky

/*
 * Adds one component to the caller's camera object and one to an object it creates itself, so the
 * camera must already exist.
 */
#include "scenes/NetworkAds.h"

#include "ads/network/GoogleAdManager.h"
#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "platform/Engine.h"

namespace sky {

void addNetworkAds(Engine& e, ObjectHandle mainCamera) {
    e.add<GoogleMobileAdsDemoScript>(mainCamera);
    e.add<GoogleAdManager>(e.createObject("GoogleAd"));
}

}  // namespace sky

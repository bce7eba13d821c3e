#pragma once
// What the game keeps and never reads: the list of live controllers, which a test checks holds
// exactly the controllers alive, and the latest interstitial a controller asked for.
#include <vector>

#include "ads/network/GoogleMobileAdsDemoScript.h"

namespace sky {

struct GoogleMobileAdsDemoScriptTestAccess {
    static const std::vector<GoogleMobileAdsDemoScript*>& allInstances() { return GoogleMobileAdsDemoScript::allInstances; }
    static InterstitialAd* interstitial(const GoogleMobileAdsDemoScript& c) {
        return c.handlers_ ? c.handlers_->interstitial.load() : nullptr;
    }
};

}  // namespace sky

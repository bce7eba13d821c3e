#pragma once
// What a test (or a benchmark run) asks of the catalogue client that the game never does: the
// shared statics as a new process has them, so that it starts from empty queues and a refresh
// event that no earlier scene listens to, and whether a downloaded catalogue is still being
// written and unpacked, a slice a frame.
#include <memory>

#include "ads/crosspromo/ZebAdsClient.h"

namespace sky {

struct ZebAdsClientTestAccess {
    static void resetStatics() {
        ZebAdsClient::thumbAds.clear();
        ZebAdsClient::fullscreenAds.clear();
        ZebAdsClient::currentFullscreenAd.reset();
        ZebAdsClient::currentAfterAdAction = {};
        ZebAdsClient::currentThumbAd.reset();
        ZebAdsClient::ZebAdsRefresh.list_.store(std::make_shared<const ZebAdsClient::RefreshEvent::List>());
    }
    static bool isInstalling(const ZebAdsClient& c) { return bool(c.transfer_.install); }
};

}  // namespace sky

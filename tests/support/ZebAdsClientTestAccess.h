#pragma once
// The catalogue client's shared statics as a new process has them: a test (or a benchmark run)
// starts from empty queues and a refresh event that no earlier scene listens to.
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
};

}  // namespace sky

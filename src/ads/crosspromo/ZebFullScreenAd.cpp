#include "ads/crosspromo/ZebFullScreenAd.h"

#include "game/GrownUpGate.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIImage.h"

namespace sky {

void ZebFullScreenAd::start() {
    Engine& e = engine();
    adInfo = ZebAdsClient::currentFullscreenAd;
    prevTimeScale = e.timeScale();
    e.setTimeScale(0);
    // As the install question does: one dispatcher serves the overlay and the scene below.
    UIEventSystem::keepOne(e, eventSystem);
    UIImage* image = e.component<UIImage>(adImage);
    if (image && adInfo) runLoggingErrors(e, [&] { image->setSprite(adInfo->GetUIAdImage(e)); });
}

void ZebFullScreenAd::CloseAd() {
    engine().destroy(object());
    engine().setTimeScale(prevTimeScale);
    if (ZebAdsClient::AfterAdAction action = ZebAdsClient::currentAfterAdAction) action(true);
}

void ZebFullScreenAd::AdClicked() {
    // A child's tap meant for the screen below lands here first: behind the gate it opens
    // nothing, and the ad stays until it is closed.
    GrownUpGate::BeforeLink(engine(), object(), [this] {
        if (adInfo) engine().urlOpener().open(adInfo->adUrl, engine().log());
        CloseAd();
    });
}

}  // namespace sky

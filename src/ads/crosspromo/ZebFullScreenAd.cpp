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
    pictureDue_ = adInfo != nullptr;
    showPicture();
}

void ZebFullScreenAd::update() {
    if (pictureDue_) showPicture();
}

// The overlay is open from its first frame; its picture comes once decoded, off the frame.
void ZebFullScreenAd::showPicture() {
    Engine& e = engine();
    UIImage* image = e.component<UIImage>(adImage);
    if (!image || !adInfo) {
        pictureDue_ = false;
        return;
    }
    runLoggingErrors(e, [&] {
        pictureDue_ = false;
        const Sprite picture = adInfo->GetUIAdImage(e);
        if (picture) image->setSprite(picture);
        pictureDue_ = !picture;
    });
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

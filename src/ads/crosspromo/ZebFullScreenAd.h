#pragma once
// The full-screen ad over the current scene, in the additive scene "ZebFullScreenAd". The
// time scale stays at 0 while it is open; the game state is left alone.
#include "ads/crosspromo/ZebAdsClient.h"

namespace sky {

class ZebFullScreenAd : public ComponentOf<ZebFullScreenAd> {
public:
    ObjectHandle adImage;      // carries the UIImage that shows the ad's picture
    ObjectHandle eventSystem;  // the overlay's own UIEventSystem, kept only when the scene below has none
    ZebAdsClient::AdRef adInfo;
    float prevTimeScale = 1;

    void start() override;
    void update() override;
    void CloseAd();
    void AdClicked();

    void remapRefs(const RefRemap& remap) override {
        remap(adImage);
        remap(eventSystem);
    }

private:
    void showPicture();
    bool pictureDue_ = false;  // the picture is still being decoded
};

}  // namespace sky

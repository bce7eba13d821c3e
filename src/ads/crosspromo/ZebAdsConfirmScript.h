#pragma once
// The install confirmation: "Are you sure you want to download ..." over the current scene,
// with the time scale held at 0 until it closes. Lives in the additive scene "ZebAdsConfirm".
#include "ads/crosspromo/ZebAdsClient.h"

namespace sky {

class ZebAdsConfirmScript : public ComponentOf<ZebAdsConfirmScript> {
public:
    ZebAdsClient::AdRef adInfo;
    ObjectHandle dialogText;   // carries the UIText of the question
    ObjectHandle eventSystem;  // carries the dialog scene's own UIEventSystem
    float prevTimeScale = 1;

    void start() override;
    void DownloadApp();
    void CloseDialog();

    void remapRefs(const RefRemap& remap) override {
        remap(dialogText);
        remap(eventSystem);
    }
};

}  // namespace sky

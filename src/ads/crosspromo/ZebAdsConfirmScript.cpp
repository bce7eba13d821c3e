/*
 * Asks about the ad that ConfirmThumbAd left in currentThumbAd; the download path, once its link
 * is opened, also ends in CloseDialog, which restores the time scale and makes room for the next
 * question.
 */
#include "ads/crosspromo/ZebAdsConfirmScript.h"

#include "game/BalloonSpawner.h"
#include "game/GrownUpGate.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIText.h"

namespace sky {

void ZebAdsConfirmScript::start() {
    Engine& e = engine();
    adInfo = ZebAdsClient::currentThumbAd;
    if (auto* t = e.component<UIText>(dialogText)) t->text = "Are you sure you want to download " + (adInfo ? adInfo->appName : "");
    // Read before the freeze: taken after it, the saved scale would be 0 and closing would leave
    // the game stopped.
    prevTimeScale = e.timeScale();
    e.setTimeScale(0);
    UIEventSystem::keepOne(e, eventSystem);
}

void ZebAdsConfirmScript::DownloadApp() {
    // Behind the gate the question stays open: a wrong answer or a close comes back to it.
    GrownUpGate::BeforeLink(engine(), object(), [this] {
        if (adInfo) engine().urlOpener().open(adInfo->adUrl, engine().log());
        CloseDialog();
    });
}

void ZebAdsConfirmScript::CloseDialog() {
    engine().setTimeScale(prevTimeScale);
    engine().destroy(object());
    // While this is set, ConfirmThumbAd returns at once, so without the reset no later thumb ad
    // could be asked about.
    ZebAdsClient::currentThumbAd.reset();
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
}

}  // namespace sky

/*
 * Turns game events into interstitial requests, using integers kept in the settings to decide
 * which events ask. start looks up the controller on the main camera and handles the request after
 * a quit; game over and pause go through applyDraw. Each path ends in request, which finds the
 * controller again through demoScript.
 */
#include "ads/network/GoogleAdManager.h"

#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "platform/Engine.h"
#include "platform/storage/Settings.h"

namespace sky {

std::span<const Method> GoogleAdManager::methods() const {
    // Static because the returned span only points at the table.
    static const Method table[] = {
        method<&GoogleAdManager::GameOverInsterstitialCall>("GameOverInsterstitialCall"),
        method<&GoogleAdManager::PauseInstertitialCall>("PauseInstertitialCall"),
        method<&GoogleAdManager::InvokeInterstitialCall>("InvokeInterstitialCall"),
    };
    return table;
}

void GoogleAdManager::start() {
    Engine& e = engine();
    const GoogleMobileAdsDemoScript* controller = e.component<GoogleMobileAdsDemoScript>(e.mainCameraObject());
    demoScript = controller ? controller->handle() : ComponentHandle{};
    // The first start after a quit asks for one interstitial; later starts in the same run don't.
    if (GetScreenLoadCount() == 1) {
        InvokeInterstitialCall();
        e.settings().setInt("msLoad", 0);
    }
}

int GoogleAdManager::GetScreenLoadCount() { return engine().settings().getInt("msLoad", 0); }

void GoogleAdManager::InvokeInterstitialCall() { request(AdOccasion::Start); }

void GoogleAdManager::request(AdOccasion occasion) {
    // When the handle leads to no controller the request is dropped, not kept for later.
    if (auto* controller = dynamic_cast<GoogleMobileAdsDemoScript*>(engine().component(demoScript)))
        controller->RequestInterstitial(occasion);
}

void GoogleAdManager::GameOverInsterstitialCall() { applyDraw("goverLoad", AdOccasion::GameOver); }

void GoogleAdManager::PauseInstertitialCall() { applyDraw("pauseLoad", AdOccasion::Pause); }

// With 0 stored and 1 drawn, this call asks for nothing and the next one asks. A missing key reads
// as 0, so the first call of a kind doesn't ask.
void GoogleAdManager::applyDraw(const char* key, AdOccasion occasion) {
    Engine& e = engine();
    const int previous = e.settings().getInt(key, 0);
    const int draw = e.random().range(0, 2);
    // The start rule's call, with the occasion that places the break.
    if (previous == 1) request(occasion);
    e.settings().setInt(key, draw);
}

}  // namespace sky

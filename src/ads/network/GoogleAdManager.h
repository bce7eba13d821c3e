#pragma once
// Decides when an interstitial is asked for, by three stored values: "msLoad" (the game was
// quit since the last start), and the draws of the previous game over ("goverLoad") and of the
// previous pause ("pauseLoad"). A draw decides the next occasion of its kind, not the current
// one. It only asks; the controller on the main camera loads and shows.
#include "platform/adnet/AdNetwork.h"
#include "platform/object/Component.h"

namespace sky {

class GoogleAdManager : public ComponentOf<GoogleAdManager> {
public:
    ComponentHandle demoScript;  // the controller on the main camera; empty when it has none

    void start() override;
    std::span<const Method> methods() const override;

    int GetScreenLoadCount();
    void InvokeInterstitialCall();
    void GameOverInsterstitialCall();
    void PauseInstertitialCall();

private:
    void request(AdOccasion occasion);
    void applyDraw(const char* key, AdOccasion occasion);
};

}  // namespace sky

#pragma once
// A scene "Ads" with the controller on its camera and the pacing on "GoogleAd", a scene
// "Other" with a camera only, and the real simulated network in step with the frames.
#include <memory>
#include <string>
#include <vector>

#include "ads/network/GoogleAdManager.h"
#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/render/Camera.h"
#include "support/SimulatedAdNetworkTestAccess.h"
#include "support/TestEngine.h"

namespace sky::test {

class NetworkAdsTest : public EngineTest {
protected:
    NetworkAdsTest() {
        GoogleMobileAdsDemoScript::config = {};
        GoogleMobileAdsDemoScript::config.bannerAdUnitId = "banner-unit";
        GoogleMobileAdsDemoScript::config.interstitialAdUnitId = "interstitial-unit";
        use({});
    }
    ~NetworkAdsTest() override { GoogleMobileAdsDemoScript::config = {}; }

    // A fresh engine with a fresh network, before the first scene; delay 0.3 s unless told.
    void use(SimulatedAdNetwork::Options options) {
        auto n = std::make_unique<SimulatedAdNetwork>(std::move(options), SimulatedAdNetwork::Pace::Frames);
        network = n.get();
        restart(engine->screen(), std::move(n));
        registerScenes();
    }
    void registerScenes() {
        engine->registerScene("Ads", [this](Engine& e) {
            ObjectHandle cam = camera(e);
            if (withController) e.add<GoogleMobileAdsDemoScript>(cam);
            e.add<GoogleAdManager>(e.createObject("GoogleAd"));
        });
        engine->registerScene("Other", [](Engine& e) { camera(e); });
    }
    static ObjectHandle camera(Engine& e) {
        ObjectHandle cam = e.createObject("Main Camera");
        e.object(cam)->tag = "MainCamera";
        e.add<Camera>(cam);
        return cam;
    }
    GoogleMobileAdsDemoScript* controller() const { return engine->component<GoogleMobileAdsDemoScript>(engine->mainCameraObject()); }
    GoogleAdManager* pacing() const { return engine->component<GoogleAdManager>(engine->find("GoogleAd")); }
    // The log lines of the ad events, in order.
    std::vector<std::string> adLines() const {
        std::vector<std::string> out;
        for (const std::string& l : logLines())
            if (l.starts_with("Handle") || l.starts_with("Interstitial is not")) out.push_back(l);
        return out;
    }
    void tapObject(const char* name) {
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(engine->find(name)));
        engine->pointerDown(1, {s.x, s.y});
        frames(1);
        engine->pointerUp(1, {s.x, s.y});
        frames(1);
    }

    SimulatedAdNetwork* network = nullptr;
    bool withController = true;
};

}  // namespace sky::test

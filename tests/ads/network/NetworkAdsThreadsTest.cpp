// The network on its own clock, raising events while the main thread loads scenes, requests
// ads and quits. The ThreadSanitizer build runs this too: it must stay silent.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/network/NetworkAdsTest.h"
#include "platform/storage/Settings.h"
#include "scenes/Scenes.h"

namespace sky::test {
namespace {

TEST_F(NetworkAdsTest, EventsRacingSceneLoadsAndQuitsAreSafe) {
    for (double delay : {0.0, 0.002}) {
        auto n = std::make_unique<SimulatedAdNetwork>(SimulatedAdNetwork::Options{delay, true, ""},
                                                      SimulatedAdNetwork::Pace::WallClock);
        SimulatedAdNetwork* wall = n.get();
        restart({1000, 1000}, std::move(n));
        registerScenes();
        registerGame(*engine);
        for (int round = 0; round < 12; ++round) {
            engine->settings().setInt("msLoad", 1);
            engine->settings().setInt("pauseLoad", 1);
            engine->loadScene(round % 3 == 2 ? "Ads" : "Main");
            frames(1);
            engine->sendMessage(engine->find("GoogleAd"), "PauseInstertitialCall");
            controller()->RequestInterstitial();
            frames(1 + round % 2);
            if (engine->find("CloseInterstitialButton")) tapObject("CloseInterstitialButton");
            engine->loadScene("Other");  // the controller goes while its loads are in flight
            frames(1);
        }
        ASSERT_TRUE(SimulatedAdNetworkTestAccess::waitIdle(*wall, 5));
        const auto lines = logLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "HandleInterstitialLoaded event received."), lines.end());
        // The last loads are still in flight when the game quits and the engine goes down.
        engine->loadScene("Main");
        frames(1);
        controller()->RequestInterstitial();
        engine->applicationQuit();
        restart();
        registerScenes();
    }
}

}  // namespace
}  // namespace sky::test

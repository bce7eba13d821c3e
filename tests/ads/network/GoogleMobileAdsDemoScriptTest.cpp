// The banner and interstitial controller against the real simulated network and its thread.
#include <gtest/gtest.h>

#include "app/Config.h"
#include "ads/network/NetworkAdsTest.h"
#include "game/BalloonSpawner.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"
#include "scenes/Scenes.h"
#include "support/GoogleMobileAdsDemoScriptTestAccess.h"

namespace sky::test {
namespace {

using Lines = std::vector<std::string>;

// Plays Ads, Other, Ads again and follows the banner by its object's name: it can be found only
// once its load has ended, and it goes together with the controller that asked for it.
TEST_F(NetworkAdsTest, EachPlaySceneShowsANewBannerAndHidesItWhenTheControllerGoes) {
    engine->loadSceneNow("Ads");
    ASSERT_EQ(GoogleMobileAdsDemoScriptTestAccess::allInstances(), std::vector{controller()});
    ASSERT_TRUE(controller()->bannerView);
    runFor(0.3);
    EXPECT_EQ(adLines(), Lines{"HandleAdLoaded event received."});
    EXPECT_TRUE(engine->find("BannerAd")) << "shown at start, up once loaded";

    // Unlike loadSceneNow, this is followed by a frame before the test looks: the switch, and with
    // it the end of the controller, comes with that frame.
    engine->loadScene("Other");
    frames(1);
    EXPECT_TRUE(GoogleMobileAdsDemoScriptTestAccess::allInstances().empty());
    EXPECT_FALSE(engine->find("BannerAd"));

    engine->loadScene("Ads");
    frames(1);
    // The network's count still includes the first scene's banner. After one frame the second has
    // not had its 0.3 s, so a BannerAd found now could only be the old one come back.
    EXPECT_EQ(SimulatedAdNetworkTestAccess::bannerCount(*network), 2u);
    EXPECT_FALSE(engine->find("BannerAd")) << "the old banner stays hidden";
    runFor(0.3);
    EXPECT_TRUE(engine->find("BannerAd"));
}

TEST_F(NetworkAdsTest, FailedLoadsAreLoggedOnceWithTheMessageAndNotRetried) {
    // This builds a new engine and network, so it must come before the scene is loaded. The
    // options are a delay of 0.1 s, no fill, and the message to fail with.
    use({0.1, false, "Out of ads"});
    engine->loadSceneNow("Ads");
    controller()->RequestInterstitial();
    // Two seconds is twenty times the delay, so a retry would show up below as an extra log line
    // or a higher count.
    runFor(2);
    EXPECT_EQ(adLines(), (Lines{"HandleFailedToReceiveAd event received with message: Out of ads",
                                "HandleInterstitialFailedToLoad event received with message: Out of ads"}));
    EXPECT_EQ(SimulatedAdNetworkTestAccess::bannerCount(*network), 1u);
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 1u);
    EXPECT_FALSE(engine->find("BannerAd"));
    controller()->ShowInterstitial();
    EXPECT_EQ(adLines().back(), "Interstitial is not ready yet.");
}

TEST_F(NetworkAdsTest, TwoRequestsBeforeEitherLoadsShowOnlyTheSecond) {
    engine->loadSceneNow("Ads");
    // Lets the banner finish first, so that its line stands ahead of those of the interstitials.
    runFor(0.3);
    controller()->RequestInterstitial();
    // This pointer is read again at the end, so the first ad must live on after the controller has
    // turned to the second.
    InterstitialAd* first = GoogleMobileAdsDemoScriptTestAccess::interstitial(*controller());
    controller()->RequestInterstitial();
    InterstitialAd* second = GoogleMobileAdsDemoScriptTestAccess::interstitial(*controller());
    ASSERT_NE(first, second);
    runFor(0.4);
    // The first's loaded event shows whatever the handle holds: the second, still loading.
    EXPECT_EQ(adLines(), (Lines{"HandleAdLoaded event received.", "HandleInterstitialLoaded event received.",
                                "Interstitial is not ready yet.", "HandleInterstitialLoaded event received.",
                                "HandleInterstitialOpened event received"}));
    EXPECT_TRUE(first->isLoaded()) << "the first is never shown";
    // The second has loaded and been opened by now, and an ad that was shown no longer counts as
    // loaded.
    EXPECT_FALSE(second->isLoaded());
    EXPECT_TRUE(SimulatedAdNetworkTestAccess::interstitialOnScreen(*network));
}

TEST_F(NetworkAdsTest, AnInterstitialLoadedAfterItsControllerWasDestroyedIsStillShown) {
    engine->loadSceneNow("Ads");
    controller()->RequestInterstitial();
    engine->loadScene("Other");
    frames(1);
    ASSERT_TRUE(GoogleMobileAdsDemoScriptTestAccess::allInstances().empty());
    // Both loads end with no controller left, yet their handlers still log, and the interstitial's
    // still shows its ad.
    runFor(0.4);
    ObjectHandle ad = engine->find("InterstitialAd");
    ASSERT_TRUE(ad);
    // The ad's object belongs to the scene that is current when it opens, not the one that
    // requested it.
    EXPECT_EQ(engine->sceneName(engine->object(ad)->scene()), "Other");
    // A tap on the ad itself logs that the application was left but keeps the ad up; closing takes
    // the second tap, on its button.
    tapObject("InterstitialAd");
    tapObject("CloseInterstitialButton");
    EXPECT_EQ(adLines(), (Lines{"HandleAdLoaded event received.", "HandleInterstitialLoaded event received.",
                                "HandleInterstitialOpened event received", "HandleInterstitialLeftApplication event received",
                                "HandleInterstitialClosed event received"}));
    EXPECT_FALSE(engine->find("InterstitialAd"));
}

TEST_F(NetworkAdsTest, ATapOnTheBannerIsAnsweredWithItsLines) {
    engine->loadSceneNow("Ads");
    runFor(0.3);
    // The one tap brings all three lines, opened, left and closed; the banner needs no closing
    // tap.
    tapObject("BannerAd");
    EXPECT_EQ(adLines(), (Lines{"HandleAdLoaded event received.", "HandleAdOpened event received",
                                "HandleAdLeftApplication event received", "HandleAdClosed event received"}));
}

TEST_F(NetworkAdsTest, BannerAndInterstitialsCarryTheShippedOptionsInOrder) {
    // The configuration is static and must be in place before the scene's controller makes its
    // requests. The fixture's destructor clears it for the next test.
    GoogleMobileAdsDemoScript::config = loadConfig(SKYPOP_ASSET_DIR "/skypop.json").networkAds();
    using O = AdRequest::Option;
    const std::vector<AdRequest::Entry> shipped{
        {O::TestDevice, "", "SIMULATOR"},           {O::TestDevice, "", "0123456789ABCDEF0123456789ABCDEF"},
        // A children's game: tagged child-directed, with no gender and no birthday.
        {O::Keyword, "", "game"},                   {O::ChildDirectedTreatment, "", "true"},
        {O::Extra, "color_bg", "9B30FF"},
    };
    EXPECT_EQ(GoogleMobileAdsDemoScript::createAdRequest().entries(), shipped);
    // Each load is given it: the network paints an ad in its request's "color_bg".
    engine->loadSceneNow("Ads");
    controller()->RequestInterstitial();
    runFor(0.4);
    // 9B is 155 and 30 is 48, so red is 155/255, about 0.61, and green 48/255, about 0.19; FF
    // gives a blue of 1.
    const Color painted{0x9B / 255.0f, 0x30 / 255.0f, 1, 1};
    for (const char* ad : {"BannerAd", "InterstitialAd"}) {
        ASSERT_TRUE(engine->find(ad)) << ad;
        EXPECT_EQ(engine->spriteRenderer(engine->find(ad))->color, painted) << ad;
    }
    EXPECT_NE(GoogleMobileAdsDemoScript::config.bannerAdUnitId, "") << "placeholder units ship in the file";
}

// The real play scene: an interstitial asked for by the pause rule covers the pause overlay,
// takes the taps meant for it, and leaves the game paused when it closes.
TEST_F(NetworkAdsTest, AnInterstitialAtPauseTakesTheTapsAndTheGameStaysPaused) {
    registerGame(*engine);
    // Stored before the pause call below, which is expected to bring up an interstitial from this
    // value.
    engine->settings().setInt("pauseLoad", 1);
    engine->loadSceneNow("Main");
    frames(20);  // time stands still behind the card; the network counts real time
    tapObject("HowToPlayLevel1");  // the card starts the game
    ASSERT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Playing);
    BalloonSpawner::find(*engine)->ChangeGameState(BalloonSpawner::GameStates::Paused);
    // The method is found by its name as text, so the spelling here has to match the method's own.
    engine->sendMessage(engine->find("GoogleAd"), "PauseInstertitialCall");
    frames(30);
    ASSERT_TRUE(engine->find("CloseInterstitialButton"));
    // tapObject taps the place where the named object stands, so this lands on whatever covers the
    // button there.
    tapObject("ResumeButton");
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused) << "the ad took the tap";
    tapObject("CloseInterstitialButton");
    frames(2);
    EXPECT_EQ(adLines().back(), "HandleInterstitialClosed event received");
    // The closing tap must end with the ad: had it gone through to the overlay, the game could be
    // playing again.
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Paused);
    EXPECT_EQ(engine->timeScale(), 0);
    EXPECT_TRUE(engine->find("ResumeButton"));
    tapObject("ResumeButton");
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Playing) << "taps reach the game again";
}

}  // namespace
}  // namespace sky::test

// Interstitial pacing over stored values and the engine's seeded draws.
#include <gtest/gtest.h>

#include <optional>

#include "ads/network/NetworkAdsTest.h"
#include "platform/random/Random.h"
#include "game/BalloonSpawner.h"
#include "platform/storage/Settings.h"
#include "scenes/Scenes.h"
#include "support/CaseName.h"
#include "support/SettingsProbe.h"

namespace sky::test {
namespace {

// A second Random started from this seed replays the engine's draws from the beginning, so a test
// can work out what a rule must have stored without asking the rule. This holds only while the
// test draws in the same order and with the same range(0, 2) as the engine: one extra draw before
// the call being checked shifts all the later values.
constexpr uint64_t kSeed = 7;  // the fixture's engine seed: Random(kSeed) draws what the rules draw

// One row of the pacing table: message is the method called by name on "GoogleAd", key the setting
// that this method reads and rewrites. An empty stored means the key is never written, which is a
// different case from a stored 0.
struct Occasion {
    const char* name;
    const char* message;
    const char* key;
    std::optional<int> stored;
    bool requests;
};

class PacingRule : public NetworkAdsTest, public ::testing::WithParamInterface<Occasion> {};

TEST_P(PacingRule, RequestsOnlyWhenThePreviousDrawWasOneAndStoresTheNewDraw) {
    const Occasion& c = GetParam();
    if (c.stored) engine->settings().setInt(c.key, *c.stored);
    engine->loadSceneNow("Ads");
    engine->sendMessage(engine->find("GoogleAd"), c.message);
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), c.requests ? 1u : 0u);
    Random expected(kSeed);
    // The scene load takes no draw of its own here, so the message gets the first value of the
    // seed. The default of -1 lies outside the range, so a key that was never written fails the
    // comparison.
    EXPECT_EQ(engine->settings().getInt(c.key, -1), expected.range(0, 2));
}

// Only a stored 1 leads to a request; 0, 2 and a missing key do not. A 2 shows that the rule tests
// for exactly 1, not for any non-zero value.
INSTANTIATE_TEST_SUITE_P(
    Stored, PacingRule,
    ::testing::Values(Occasion{"firstGameOver", "GameOverInsterstitialCall", "goverLoad", std::nullopt, false},
                      Occasion{"gameOverAfterZero", "GameOverInsterstitialCall", "goverLoad", 0, false},
                      Occasion{"gameOverAfterOne", "GameOverInsterstitialCall", "goverLoad", 1, true},
                      Occasion{"gameOverAfterTwo", "GameOverInsterstitialCall", "goverLoad", 2, false},
                      Occasion{"firstPause", "PauseInstertitialCall", "pauseLoad", std::nullopt, false},
                      Occasion{"pauseAfterZero", "PauseInstertitialCall", "pauseLoad", 0, false},
                      Occasion{"pauseAfterOne", "PauseInstertitialCall", "pauseLoad", 1, true}),
    CaseName{});

TEST_F(NetworkAdsTest, EachDrawDecidesTheNextOccasionOfItsOwnKind) {
    engine->settings().setInt("goverLoad", 1);
    engine->settings().setInt("pauseLoad", 0);
    engine->loadSceneNow("Ads");
    GoogleAdManager& m = *pacing();
    // With pauseLoad at 0 and goverLoad at 1, a pause that read the wrong key would request an ad
    // here, and one that wrote the wrong key could change the 1 checked below.
    m.PauseInstertitialCall();
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 0u) << "a game over's draw does not pace pauses";
    EXPECT_EQ(engine->settings().getInt("goverLoad"), 1);

    // Twelve game overs: a request exactly when the draw before was 1.
    Random draws(kSeed);
    // Both kinds of occasion draw from the one engine generator though they store under separate
    // keys. Without this discarded draw the replay would be one value behind in the whole loop.
    draws.range(0, 2);  // the pause's draw
    int previous = 1;
    size_t expected = 0;
    for (int i = 0; i < 12; ++i) {
        // The old draw is counted before the new one replaces it. The first pass sees the 1 stored
        // at the top and expects a request; each later pass depends on what the pass before it
        // drew.
        expected += previous == 1;
        previous = draws.range(0, 2);
        m.GameOverInsterstitialCall();
        EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), expected) << "game over " << i;
        EXPECT_EQ(engine->settings().getInt("goverLoad"), previous);
    }
    // The stored 1 accounts for one request by itself, so more than one proves that a drawn 1 led
    // to a request too, and fewer than twelve proves that some draw held one back. A new seed must
    // still meet both bounds.
    EXPECT_GT(expected, 1u);
    EXPECT_LT(expected, 12u);
}

// Loading the scene with msLoad at 1 requests an ad and sets the key back to 0, so the second load
// finds nothing to act on. The count is a running total for the network, hence still 1 at the end.
TEST_F(NetworkAdsTest, TheFirstStartAfterAQuitRequestsOneInterstitialAndLaterStartsNone) {
    engine->settings().setInt("msLoad", 1);
    engine->loadSceneNow("Ads");
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 1u);
    EXPECT_EQ(engine->settings().getInt("msLoad", -1), 0);
    engine->loadSceneNow("Ads");
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 1u);
}

TEST_F(NetworkAdsTest, AStartWithoutAQuitBeforeItRequestsNothingAndWritesNothing) {
    engine->loadSceneNow("Ads");
    // A read with a default could not tell a missing key from a stored value, so the key's
    // presence is checked directly.
    EXPECT_FALSE(hasKey(engine->settings(), "msLoad"));
    engine->settings().setInt("msLoad", 2);
    engine->loadSceneNow("Ads");
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 0u);
    EXPECT_EQ(engine->settings().getInt("msLoad"), 2);
}

TEST_F(NetworkAdsTest, WithoutAControllerTheRulesStillDrawAndStore) {
    // The scene's builder reads this flag while it runs, so it has to be cleared before the load.
    withController = false;
    engine->settings().setInt("msLoad", 1);
    engine->settings().setInt("goverLoad", 1);
    engine->loadSceneNow("Ads");
    pacing()->GameOverInsterstitialCall();
    EXPECT_FALSE(pacing()->demoScript);
    EXPECT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 0u);
    EXPECT_EQ(engine->settings().getInt("msLoad", -1), 0);
    // The start rule clears msLoad without drawing, which leaves the seed's first value to the
    // game over.
    EXPECT_EQ(engine->settings().getInt("goverLoad", -1), Random(kSeed).range(0, 2));
}

// The real play scene: the game-over panel asks the pacing, and the interstitial it gets
// covers the panel, which is still there when the ad closes.
TEST_F(NetworkAdsTest, AGameOverAfterAStoredOneShowsAnInterstitialOverThePanel) {
    registerGame(*engine);
    engine->settings().setInt("goverLoad", 1);
    engine->loadSceneNow("Main");
    tapObject("HowToPlayLevel1");  // the card starts the game
    ASSERT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Playing);
    BalloonSpawner::find(*engine)->AddLives(-3);
    // The network advances with the frames, so these give the requested interstitial time to load
    // and open over the panel.
    frames(30);
    ASSERT_TRUE(engine->find("GameOverPanel"));
    ASSERT_EQ(SimulatedAdNetworkTestAccess::interstitialCount(*network), 1u);
    ASSERT_TRUE(engine->find("CloseInterstitialButton"));
    tapObject("CloseInterstitialButton");
    EXPECT_EQ(adLines().back(), "HandleInterstitialClosed event received");
    EXPECT_TRUE(engine->find("GameOverPanel"));
    EXPECT_EQ(BalloonSpawner::currentState, BalloonSpawner::GameStates::Over);
}

}  // namespace
}  // namespace sky::test

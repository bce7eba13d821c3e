// The network we ship, with its own thread: events after the delay from that thread, the
// banner strip at the bottom, the interstitial over everything, taking every tap.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "support/CaseName.h"
#include "support/SimulatedAdNetworkTestAccess.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Records which events an ad raised, and on which thread.
struct Recorder {
    // Handlers may run on the network's thread while the test thread calls take(), so both lock
    // this around events.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    // Subscribe before loadAd(), or an early event can go unrecorded. The handlers keep a pointer
    // to this Recorder and append in the order the events arrive, so a test can compare the whole
    // sequence at once.
    void watch(Ad& ad) {
        auto on = [this](AdEvent& ev, std::string name) {
            ev.subscribe([this, name](const Ad&, const AdEventArgs& a) {
                std::lock_guard lock(mutex);
                // A message is joined to the name: a load failing with "Out of ads" is recorded as
                // "failed: Out of ads", while an event without a message is just "loaded".
                events.push_back(a.message.empty() ? name : name + ": " + a.message);
                threads.push_back(std::this_thread::get_id());
            });
        };
        on(ad.onAdLoaded, "loaded");
        on(ad.onAdFailedToLoad, "failed");
        on(ad.onAdOpening, "opening");
        on(ad.onAdClosed, "closed");
        on(ad.onAdLeavingApplication, "leaving");
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // The exchange leaves events empty, so the next take() returns only what came since.
        // threads is not cleared and goes on growing over the whole test.
        return std::exchange(events, {});
    }
};

// A scene with a camera and a tappable object that counts the presses it gets.
struct Pressed : ComponentOf<Pressed> {
    // Stays 0 for as long as an ad takes the taps. It belongs to one scene's object, so loading
    // the scene again starts a new count.
    int presses = 0;
    void onPress() override { ++presses; }
};

class SimulatedAdNetworkTest : public EngineTest {
protected:
    // Restarts the engine with a network made from these options and loads the small game scene.
    // Call it before creating any ad, since ads come from the network it installs. By default the
    // delay is counted in frames and events come from the network's own thread.
    void use(SimulatedAdNetwork::Options options, SimulatedAdNetwork::Pace pace = SimulatedAdNetwork::Pace::Frames,
             SimulatedAdNetwork::Raise raise = SimulatedAdNetwork::Raise::OnOwnThread) {
        auto n = std::make_unique<SimulatedAdNetwork>(std::move(options), pace, raise);
        // The plain pointer is taken before the move below hands ownership to the engine; it is
        // good only until the engine is restarted again.
        network = n.get();
        restart(engine->screen(), std::move(n));
        // The builder runs for each load of "Game", so after a second load the game handle names
        // the new scene's object.
        engine->registerScene("Game", [this](Engine& e) {
            ObjectHandle cam = e.createObject("Main Camera");
            e.object(cam)->tag = "MainCamera";
            e.add<Camera>(cam);
            game = e.createObject("Game");
            // Made large so that a tap in the middle of the screen lands on it; otherwise a count
            // of zero presses would prove nothing about the ad above it.
            e.object(game)->transform.localScale = {40, 40, 1};
            e.add<Collider>(game).size = {1, 1};
            e.add<Pressed>(game);
        });
        engine->loadSceneNow("Game");
    }
    // Press and release fall in separate frames, so one tap moves time on by two frames. That
    // counts towards a delay measured in frames.
    void tapScreen(Vec2 px) {
        engine->pointerDown(1, px);
        frames(1);
        engine->pointerUp(1, px);
        frames(1);
    }
    // Goes from the object's world position through the main camera to pixels. The object must be
    // on the scene when this is called, so a tap on an ad's control has to come after the ad is
    // shown.
    Vec2 screenOf(const char* name) {
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(engine->find(name)));
        return {s.x, s.y};
    }
    SimulatedAdNetwork* network = nullptr;
    ObjectHandle game;
    Recorder rec;
};

struct LoadCase {
    const char* name;
    bool fill;
    const char* unitId;
    std::vector<std::string> events;
};

class LoadOutcome : public SimulatedAdNetworkTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadOutcome, ComesFromTheNetworksThreadAfterTheDelay) {
    const LoadCase& c = GetParam();
    // A real delay of 50 ms, so the test needs no frames: the network's thread has to raise the
    // event unaided.
    use({0.05, c.fill, "Out of ads"}, SimulatedAdNetwork::Pace::WallClock);
    InterstitialAd* ad = network->createInterstitial(c.unitId, AdOccasion::Start);
    rec.watch(*ad);
    const auto start = std::chrono::steady_clock::now();
    ad->loadAd({});
    EXPECT_TRUE(rec.take().empty()) << "nothing happens before the delay";
    ASSERT_TRUE(SimulatedAdNetworkTestAccess::waitIdle(*network, 5));
    // The bound is 45 ms for a 50 ms delay, which leaves a little room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_EQ(rec.take(), c.events);
    // take() does not clear threads, so a single entry means a single event in the whole test.
    ASSERT_EQ(rec.threads.size(), 1u);
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    // The first character of an empty unit id is the terminating zero, so the "noAdUnit" case
    // expects no loaded ad even though fill is true.
    EXPECT_EQ(ad->isLoaded(), c.fill && *c.unitId);
}

INSTANTIATE_TEST_SUITE_P(Fill, LoadOutcome,
                         ::testing::Values(LoadCase{"fills", true, "unit", {"loaded"}},
                                           LoadCase{"fails", false, "unit", {"failed: Out of ads"}},
                                           LoadCase{"noAdUnit", true, "", {"failed: No ad unit id given"}}),
                         CaseName{});

// With a thread of its own (the desktop) or none (the browser), at frame pace the same events
// come at the same frames; only the thread they come on differs.
class Raising : public SimulatedAdNetworkTest, public ::testing::WithParamInterface<SimulatedAdNetwork::Raise> {
protected:
    // Compares two truths: BetweenFrames requires every event on the test's thread, OnOwnThread
    // requires none there. With no events recorded it checks nothing, so each test compares the
    // event list first.
    void checkThreads() {
        for (std::thread::id t : rec.threads)
            EXPECT_EQ(t == std::this_thread::get_id(), GetParam() == SimulatedAdNetwork::Raise::BetweenFrames);
    }
    InterstitialAd* loadingInterstitial(SimulatedAdNetwork::Options options, SimulatedAdNetwork::Pace pace) {
        use(std::move(options), pace, GetParam());
        InterstitialAd* ad = network->createInterstitial("unit", AdOccasion::Start);
        rec.watch(*ad);
        ad->loadAd({});
        return ad;
    }
};

TEST_P(Raising, FramePaceRaisesEventsAtTheFrameTheDelayEnds) {
    use({0.5, true, ""}, SimulatedAdNetwork::Pace::Frames, GetParam());
    BannerView* banner = network->createBanner("unit", AdSize::SmartBanner, AdPosition::Bottom);
    rec.watch(*banner);
    banner->loadAd({});
    frames(29);  // 0.483 s
    EXPECT_TRUE(rec.take().empty());
    // The 30th frame brings the time to 30/60 = 0.5 s, exactly the delay, and the event must have
    // been raised by the time this call returns.
    frames(1);
    EXPECT_EQ(rec.take(), std::vector<std::string>{"loaded"}) << "each frame waits for what is due";
    checkThreads();
}

TEST_P(Raising, WallClockPaceRaisesAtTheFirstFrameAfterTheDelay) {
    loadingInterstitial({0.05, true, ""}, SimulatedAdNetwork::Pace::WallClock);
    // 80 ms is well past the 50 ms delay. Without a thread of its own the network can raise
    // nothing during the sleep, so the frame that follows is what brings the event.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    frames(1);
    ASSERT_TRUE(SimulatedAdNetworkTestAccess::waitIdle(*network, 5));
    EXPECT_EQ(rec.take(), std::vector<std::string>{"loaded"});
    checkThreads();
}

TEST_P(Raising, AnInterstitialsTapsAndCloseRaiseInOrder) {
    InterstitialAd* ad = loadingInterstitial({0.1, true, ""}, SimulatedAdNetwork::Pace::Frames);
    // The 0.1 s delay is six frames at 60 a second; the seventh is to spare.
    frames(7);
    ad->show();
    frames(1);
    // This tap lands on the ad's body and accounts for "leaving"; the next one, on the close
    // control, accounts for "closed".
    tapScreen({500, 500});
    tapScreen(screenOf("CloseInterstitialButton"));
    frames(1);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
    EXPECT_FALSE(engine->find("InterstitialAd"));
    checkThreads();
}

INSTANTIATE_TEST_SUITE_P(Threads, Raising,
                         ::testing::Values(SimulatedAdNetwork::Raise::OnOwnThread, SimulatedAdNetwork::Raise::BetweenFrames),
                         [](const auto& param) {
                             return param.param == SimulatedAdNetwork::Raise::OnOwnThread ? "ownThread" : "betweenFrames";
                         });

struct Aspect {
    const char* name;
    ScreenSize screen;
    int bannerPixels;
};

class BannerStrip : public SimulatedAdNetworkTest, public ::testing::WithParamInterface<Aspect> {};

TEST_P(BannerStrip, SpansTheWidthAtTheBottomOnceLoadedAndGoesWhenHidden) {
    // Must come before use(), which restarts the engine with whatever screen it has at that
    // moment.
    engine->setScreen(GetParam().screen);
    use({0.1, true, ""});
    BannerView* banner = network->createBanner("unit", AdSize::SmartBanner, AdPosition::Bottom);
    banner->loadAd(AdRequest::Builder().addExtra("color_bg", "9B30FF").build());
    // Asking to show a banner before it has loaded is remembered: the strip appears by itself once
    // the load ends. An interstitial ignores such an early call.
    banner->show();
    // Three frames are 0.05 s, half the delay. The six after them make 0.15 s, past its end.
    frames(3);
    EXPECT_FALSE(engine->find("BannerAd")) << "nothing shows before the ad has loaded";
    frames(6);
    ObjectHandle strip = engine->find("BannerAd");
    ASSERT_TRUE(strip);
    EXPECT_EQ(smartBannerHeight(GetParam().screen), GetParam().bannerPixels);
    const Bounds b = engine->spriteRenderer(strip)->bounds(), view = engine->mainCamera()->viewBounds();
    const float ppu = engine->mainCamera()->pixelsPerUnit();
    EXPECT_NEAR(b.minX, view.minX, 1e-3);
    EXPECT_NEAR(b.maxX, view.maxX, 1e-3);
    EXPECT_NEAR(b.minY, view.minY, 1e-3);
    // World height times pixels per unit gives the height in pixels, which may differ from the
    // whole number by half a pixel.
    EXPECT_NEAR(b.height() * ppu, float(GetParam().bannerPixels), 0.5);
    // The request's "9B30FF" is read as two hex digits per channel, so blue is 0xFF / 255 = 1 and
    // the strip is opaque.
    EXPECT_EQ(engine->spriteRenderer(strip)->color, (Color{0x9B / 255.0f, 0x30 / 255.0f, 1, 1}));

    banner->hide();
    frames(1);
    EXPECT_FALSE(engine->activeInHierarchy(strip)) << "off the picture in the frame it was hidden";
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerStrip,
                         ::testing::Values(Aspect{"phonePortrait", {540, 960}, 75}, Aspect{"landscape", {960, 540}, 48},
                                           Aspect{"square", {1000, 1000}, 89}, Aspect{"tallPhone", {1080, 2400}, 270}),
                         CaseName{});

TEST_F(SimulatedAdNetworkTest, AShownInterstitialTakesEveryTapUntilItsCloseControlIsTapped) {
    use({0.1, true, ""});
    InterstitialAd* ad = network->createInterstitial("unit", AdOccasion::Start);
    rec.watch(*ad);
    ad->show();
    EXPECT_FALSE(SimulatedAdNetworkTestAccess::interstitialOnScreen(*network)) << "an ad that has not loaded cannot show";
    ad->loadAd({});
    frames(7);
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    frames(1);
    EXPECT_FALSE(ad->isLoaded()) << "a shown interstitial is used up";
    ASSERT_TRUE(engine->find("CloseInterstitialButton"));

    // The middle and two opposite corners: each tap on the ad adds one "leaving" to the list
    // below, and none may reach Pressed.
    for (Vec2 p : {Vec2{500, 500}, Vec2{5, 5}, Vec2{995, 995}}) tapScreen(p);
    EXPECT_EQ(engine->component<Pressed>(game)->presses, 0) << "nothing reaches the game under the ad";
    tapScreen(screenOf("CloseInterstitialButton"));
    frames(1);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"loaded", "opening", "leaving", "leaving", "leaving", "closed"}));
    EXPECT_FALSE(engine->find("InterstitialAd"));
    tapScreen({500, 500});
    EXPECT_EQ(engine->component<Pressed>(game)->presses, 1) << "the game has its taps back";
}

TEST_F(SimulatedAdNetworkTest, AShownInterstitialStaysOnScreenAcrossSceneLoads) {
    use({0, true, ""});
    InterstitialAd* ad = network->createInterstitial("unit", AdOccasion::Start);
    ad->loadAd({});
    frames(1);
    ad->show();
    frames(1);
    ASSERT_TRUE(engine->find("InterstitialAd"));
    // The load is asked for here and takes effect in the next frame, which discards the old
    // scene's objects. The handle is therefore looked up again afterwards.
    engine->loadScene("Game");
    frames(1);
    ObjectHandle body = engine->find("InterstitialAd");
    ASSERT_TRUE(body) << "made again in the new scene before it is drawn";
    // Finding the object is not enough: it must also lie above the new scene's large game object
    // to take the tap.
    EXPECT_EQ(engine->hitTest({500, 500}), body);
}

TEST_F(SimulatedAdNetworkTest, ATapOnTheBannerOpensLeavesAndComesBack) {
    use({0, true, ""});
    BannerView* banner = network->createBanner("unit", AdSize::SmartBanner, AdPosition::Bottom);
    rec.watch(*banner);
    banner->loadAd({});
    banner->show();
    frames(2);
    tapScreen(screenOf("BannerAd"));
    frames(1);
    // A banner has no close control, so a single tap gives the whole run from "opening" to
    // "closed".
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
    EXPECT_EQ(engine->component<Pressed>(game)->presses, 0);
}

}  // namespace
}  // namespace sky::test

// Thumbnail ads, the install question and the full-screen ad, in real scenes, tapped.
#include <gmock/gmock.h>

#include "ads/crosspromo/CrossPromoTest.h"
#include "ads/crosspromo/FullScreenAdManager.h"
#include "ads/crosspromo/ZebAdsConfirmScript.h"
#include "ads/crosspromo/ZebFullScreenAd.h"
#include "ads/crosspromo/ZebThumbAd.h"
#include "game/BalloonSpawner.h"
#include "game/GrownUpGate.h"
#include "platform/input/Collider.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "support/CaseName.h"

namespace sky::test {
namespace {

using State = BalloonSpawner::GameStates;

class CrossPromoViews : public CrossPromoTest {
protected:
    // The order is that of the engine's scene objects, which the tests rely on: index 0 is the
    // thumbnail drawn by a sprite renderer, index 1 the one drawn by a UI image. The list is
    // gathered anew on each call, so no pointer into a scene that has since been replaced is kept.
    std::vector<ZebThumbAd*> thumbs() {
        std::vector<ZebThumbAd*> out;
        for (ObjectHandle h : engine->sceneObjects())
            if (auto* t = engine->component<ZebThumbAd>(h)) out.push_back(t);
        return out;
    }
    // A thumbnail without an ad gives "-", so its place in the list is kept and one comparison
    // covers both who shows an ad and which one.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (ZebThumbAd* t : thumbs()) names.push_back(t->shownAd() ? t->shownAd()->appName : "-");
        return names;
    }
    // The assertion leaves just this helper when the object is missing: the failure is recorded,
    // the tap is skipped and the calling test goes on.
    void tapObject(const char* name) {
        ObjectHandle h = engine->find(name);
        ASSERT_TRUE(h) << name;
        tapWorld(engine->worldPosition(h));
    }
    ObjectHandle thumbObject(size_t i) { return thumbs().at(i)->object(); }
    // The comparison adds 0 or 1 for each object, so an object counts once if it carries the
    // component.
    template <class T> size_t countOf() {
        size_t n = 0;
        for (ObjectHandle h : engine->sceneObjects()) n += engine->component<T>(h) != nullptr;
        return n;
    }
    // Taps the sprite thumbnail, so the scene must be loaded and that thumbnail must hold an ad.
    // The dialog is expected as soon as the tap returns.
    void openConfirmation() {
        tapWorld(engine->worldPosition(thumbObject(0)));
        ASSERT_TRUE(engine->find("ZebAdsConfirmDialog"));
    }
    void loadAdsScene() {
        ASSERT_TRUE(engine->loadSceneNow("AdsScene"));
    }
};

TEST_F(CrossPromoViews, TwoThumbnailsTakeTurnsAndMoveOnWhenACatalogueArrives) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}, {1, "C", "c.png"}});
    loadAdsScene();
    // The thumbnails took A and B on loading, which leaves C in the queue. The refresh hands out
    // C, finds the queue empty, reads the file again and goes on with A.
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(engine->spriteRenderer(thumbObject(0))->sprite);
    EXPECT_TRUE(engine->component<UIImage>(thumbObject(1))->enabled());
    ZebAdsClient::ZebAdsRefresh.raise();
    EXPECT_EQ(shown(), (std::vector<std::string>{"C", "A"}));
}

TEST_F(CrossPromoViews, TheTitleAndLevelScreensCarryTheAds) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}, {1, "C", "c.png"}});
    // The number is how many full-screen ad managers the scene must have: the title screen has the
    // one that opens the ad after its delay, the level screen has none.
    for (auto [scene, managers] : {std::pair{"Home", 1u}, {"Level", 0u}}) {
        ASSERT_TRUE(engine->loadSceneNow(scene));
        EXPECT_EQ(thumbs().size(), 2u) << scene;
        EXPECT_EQ(countOf<ZebAdsClient>(), 1u) << scene;
        EXPECT_EQ(countOf<FullScreenAdManager>(), managers) << scene;
        EXPECT_EQ(countOf<UIEventSystem>(), 1u) << scene;
        for (ZebThumbAd* t : thumbs()) EXPECT_TRUE(t->shownAd()) << scene;
    }
}

TEST_F(CrossPromoViews, WithoutAnAdTheThumbnailsShowNothingAndIgnoreTaps) {
    loadAdsScene();
    EXPECT_FALSE(engine->spriteRenderer(thumbObject(0))->sprite);
    EXPECT_FALSE(engine->component<UIImage>(thumbObject(1))->enabled());
    // Each thumbnail asks for an ad on its own, so the empty catalogue is logged twice.
    EXPECT_EQ(count("No thumb ad available"), 2u);
    tapWorld(engine->worldPosition(thumbObject(0)));
    tapWorld(engine->worldPosition(thumbObject(1)));
    // A tap on an empty thumbnail must not take the lock: with no dialog to close, nothing would
    // give it back and the game would stay paused.
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
    EXPECT_EQ(engine->loadedScenes(), std::vector<std::string>{"AdsScene"});
}

TEST_F(CrossPromoViews, AUiThumbnailKeepsOneListenerAndOneClickOpensOneQuestion) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    // Each refresh gives the thumbnail a new ad and sets it up again. If that added a listener
    // each time, the button would hold five after the load and four refreshes, and one click would
    // ask five times.
    for (int i = 0; i < 4; ++i) ZebAdsClient::ZebAdsRefresh.raise();
    auto* button = engine->component<UIButton>(thumbObject(1));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->onClick.size(), 1u);
    tapWorld(engine->worldPosition(thumbObject(1)));
    EXPECT_EQ(BalloonSpawner::currentState, State::Paused);
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"AdsScene", "ZebAdsConfirm"}));
    EXPECT_EQ(countOf<ZebAdsConfirmScript>(), 1u);
}

TEST_F(CrossPromoViews, TapsWhileTheLockIsHeldDoNothing) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    // Both states other than Playing that are tried here must block a tap: a question opened over
    // a finished game would set Playing again on closing.
    for (State s : {State::Paused, State::Over}) {
        BalloonSpawner::currentState = s;
        tapWorld(engine->worldPosition(thumbObject(0)));
        tapWorld(engine->worldPosition(thumbObject(1)));
        EXPECT_EQ(BalloonSpawner::currentState, s);
        // The current ad must stay unset as well, or a refused tap would leave a question half
        // begun.
        EXPECT_FALSE(ZebAdsClient::currentThumbAd);
        EXPECT_EQ(engine->loadedScenes(), std::vector<std::string>{"AdsScene"});
    }
}

TEST_F(CrossPromoViews, TheQuestionHoldsTimeAndTheLockAndGivesBothBack) {
    writeCatalogue({{1, "Zoo", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    // A scale other than 1 tells giving back the saved value apart from simply setting time to
    // normal speed.
    engine->setTimeScale(0.5f);
    openConfirmation();
    auto* text = engine->component<UIText>(engine->find("DialogText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Are you sure you want to download Zoo");
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_EQ(BalloonSpawner::currentState, State::Paused);
    // The title's dispatcher serves the dialog too: the dialog's own is gone.
    engine->frame(1.0 / 60);
    EXPECT_EQ(countOf<UIEventSystem>(), 1u);
    // A second tap on the other thumbnail, under the dialog, opens nothing more.
    ZebAdsClient::ConfirmThumbAd(*engine, thumbs()[1]->shownAd());
    // Still the ad that the dialog's text names. The second call went straight to ConfirmThumbAd,
    // past the thumbnail's own check, so the function itself has to refuse while a question is
    // open.
    EXPECT_EQ(ZebAdsClient::currentThumbAd->appName, "Zoo");
    tapObject("CloseButton");
    EXPECT_EQ(engine->timeScale(), 0.5f);
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
    EXPECT_FALSE(ZebAdsClient::currentThumbAd);
    EXPECT_FALSE(engine->find("ZebAdsConfirmDialog"));
    EXPECT_TRUE(engine->urlOpener().opened().empty());
    // Each new question loads the scene again.
    openConfirmation();
    EXPECT_TRUE(engine->find("DialogText"));
}

TEST_F(CrossPromoViews, OverAScreenWithoutADispatcherTheQuestionKeepsItsOwn) {
    writeCatalogue({{1, "Zoo", "a.png"}});
    engine->loadSceneNow("Plain");
    // With no dispatcher at all a UI button takes no click.
    ObjectHandle lone = engine->createObject("LoneButton");
    engine->object(lone)->transform.localPosition = {0, -4, 0};
    engine->add<Collider>(lone).size = {1, 1};
    int clicks = 0;
    engine->add<UIButton>(lone).onClick.push_back([&] { ++clicks; });
    tapWorld({0, -4, 0});
    EXPECT_EQ(clicks, 0);
    // The plain scene has no thumbnail to tap, so the question is asked directly with the next ad
    // from the queue.
    ZebAdsClient::ConfirmThumbAd(*engine, ZebAdsClient::GetThumbAd(*engine));
    engine->frame(1.0 / 60);
    // The second frame gives the dialog's dispatcher time to go if it wrongly took itself for a
    // duplicate, as it rightly does over a screen that has one.
    engine->frame(1.0 / 60);
    ASSERT_TRUE(engine->find("EventSystem")) << "the dialog's own dispatcher stays";
    tapObject("CloseButton");
    EXPECT_FALSE(engine->find("ZebAdsConfirmDialog"));
    // The same tap at the same place as before the question, which then counted no click.
    tapWorld({0, -4, 0});
    EXPECT_EQ(clicks, 1) << "the dialog's dispatcher now serves the screen below too";
}

TEST_F(CrossPromoViews, DownloadOpensTheAddressThenClosesLikeClose) {
    writeCatalogue({{1, "Zoo", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    openConfirmation();
    tapObject("DownloadButton");
    EXPECT_EQ(engine->urlOpener().opened(), std::vector<std::string>{"https://example.com/Zoo"});
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
    EXPECT_FALSE(ZebAdsClient::currentThumbAd);
    EXPECT_FALSE(engine->find("ZebAdsConfirmDialog"));
}

TEST_F(CrossPromoViews, AnAdOfAnotherSchemeIsNeverOpened) {
    // Written by hand because catalogueJson gives each ad an https address.
    std::ofstream(dir / "Ads.json") << R"([{"AdvertType":1,"AppName":"Evil","AppUrl":"file:///etc/passwd","Image":"a.png",
                                          "ImageWidth":64,"ImageHeight":48}])";
    writePng(dir / "a.png", 64, 48);
    loadAdsScene();
    openConfirmation();
    tapObject("DownloadButton");
    // The question still opens and its yes still closes it and frees the lock. What is left out is
    // the opening of the address.
    EXPECT_TRUE(engine->urlOpener().opened().empty());
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
}

TEST_F(CrossPromoViews, ALeftThumbnailTakesItsListenerWithIt) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    // One listener for each of the two thumbnails.
    EXPECT_EQ(ZebAdsClient::ZebAdsRefresh.size(), 2u);
    engine->loadSceneNow("Plain");
    EXPECT_EQ(ZebAdsClient::ZebAdsRefresh.size(), 0u);
    // The queue is static and outlives the scene, so a listener left behind could still take ads
    // from it for a thumbnail that no longer exists.
    size_t before = ZebAdsClient::thumbAds.size();
    ZebAdsClient::ZebAdsRefresh.raise();
    EXPECT_EQ(ZebAdsClient::thumbAds.size(), before) << "a gone thumbnail takes no ad";
    // This client is added by hand to a scene without thumbnails. flushStarts runs its start at
    // once, where it looks for listeners.
    engine->add<ZebAdsClient>(engine->createObject("ZebAdsClient"));
    engine->flushStarts();
    EXPECT_EQ(count("No Zeb Ads Event Listeners"), 1u) << "the ads scene's client found its thumbnails; this one finds none";
}

// ---- the full-screen ad -------------------------------------------------------------------------

class FullScreen : public CrossPromoViews {
protected:
    // Looks for the overlay object and not for the scene, because the scene stays loaded after the
    // overlay is closed.
    bool open() { return bool(engine->find("ZebFullScreenAd")); }
    // An empty text stands both for no overlay and for an overlay without an ad.
    std::string showing() {
        auto* ad = engine->component<ZebFullScreenAd>(engine->find("ZebFullScreenAd"));
        return ad && ad->adInfo ? ad->adInfo->appName : "";
    }
};

TEST_F(FullScreen, OpensFiveSecondsInAndGivesTheTimeScaleBack) {
    writeCatalogue({{2, "X", "x.png", 120, 200}});
    loadAdsScene();
    engine->setTimeScale(0.75f);
    // 4.9 seconds and then 0.2 more put the five-second delay between two checks: still closed at
    // 4.9, open by 5.1.
    runFor(4.9);
    EXPECT_FALSE(open());
    runFor(0.2);
    ASSERT_TRUE(open());
    EXPECT_EQ(showing(), "X");
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing) << "the full-screen ad leaves the lock alone";
    EXPECT_TRUE(engine->component<UIImage>(engine->find("FullScreenAdImage"))->sprite());
    tapObject("CloseAdButton");
    EXPECT_FALSE(open());
    EXPECT_EQ(engine->timeScale(), 0.75f);
    EXPECT_TRUE(sceneLoaded("ZebFullScreenAd")) << "the scene stays loaded after its overlay is gone";
    // Closing keeps the current full-screen ad, unlike the install question, which clears its
    // current ad when it closes.
    EXPECT_EQ(ZebAdsClient::currentFullscreenAd->appName, "X");
}

// Escape answers the topmost question on a desktop: the level screen's own Escape (back to
// the title) waits under the install question.
TEST_F(FullScreen, EscapeClosesTheQuestionAndTheFullScreenAd) {
    writeCatalogue({{1, "A", "a.png"}, {1, "B", "b.png"}, {2, "X", "x.png"}});
    // The press and the release each get a frame of their own, so the next call counts as a new
    // press and not as a key still held down.
    auto escape = [&] {
        engine->keys().keyDown(Key::Escape);
        engine->frame(1.0 / 60);
        engine->keys().keyUp(Key::Escape);
        engine->frame(1.0 / 60);
    };
    ASSERT_TRUE(engine->loadSceneNow("Level"));
    openConfirmation();
    escape();
    EXPECT_FALSE(engine->find("ZebAdsConfirmDialog"));
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
    // Had the level also answered this Escape, the title would be the loaded scene by now.
    EXPECT_EQ(engine->loadedScenes().front(), "Level");
    ASSERT_TRUE(engine->loadSceneNow("Home"));
    runFor(5.1);
    ASSERT_TRUE(open());
    escape();
    EXPECT_FALSE(open());
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(FullScreen, LeavingTheSceneEarlyCancelsTheRequest) {
    writeCatalogue({{2, "X", "x.png"}});
    loadAdsScene();
    // Three seconds in, the request is still waiting. The ten seconds after the change of scene go
    // well past the moment it would have opened the ad.
    runFor(3);
    engine->loadSceneNow("Plain");
    runFor(10);
    EXPECT_FALSE(sceneLoaded("ZebFullScreenAd"));
}

TEST_F(FullScreen, TheDelayStandsStillWhileTimeDoes) {
    writeCatalogue({{2, "X", "x.png"}});
    loadAdsScene();
    // The delay counts 2 seconds here and 2.9 after the stop, 4.9 in all, so the ad is still
    // closed. The last 0.2 brings it to 5.1. The ten seconds of frames at time scale 0 add
    // nothing.
    runFor(2);
    engine->setTimeScale(0);
    for (int i = 0; i < 600; ++i) engine->frame(1.0 / 60);  // ten seconds of frames
    EXPECT_FALSE(open());
    engine->setTimeScale(1);
    runFor(2.9);
    EXPECT_FALSE(open());
    runFor(0.2);
    EXPECT_TRUE(open());
}

TEST_F(FullScreen, VisitsTakeTheAdsInTurn) {
    writeCatalogue({{2, "X", "x.png"}, {2, "Y", "y.png"}});
    std::vector<std::string> seen;
    // Three visits over two ads show the wrap from Y back to X. The ad is closed at the end of
    // each visit because it holds time at zero, and the delay stands still while time does.
    for (int visit = 0; visit < 3; ++visit) {
        loadAdsScene();
        runFor(5.1);
        seen.push_back(showing());
        tapObject("CloseAdButton");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"X", "Y", "X"}));
}

// Shown on its own, from the play scene's call: either way out closes it, gives the time
// back and answers true (it was shown), a picture or none.
struct ShownAlone {
    const char* name;
    const char* picture;  // empty: the catalogue names none
    // The name of the object whose tap ends the ad: the picture itself, or the close button.
    const char* tapped;
    // The addresses that must have been opened by then, none when the ad is just closed.
    std::vector<std::string> opened;
    size_t noImageLines;  // "The ad for X names no image file"
};

class FullScreenAlone : public FullScreen, public ::testing::WithParamInterface<ShownAlone> {};

TEST_P(FullScreenAlone, ClosesGivesTheTimeBackAndAnswersTrue) {
    const ShownAlone& c = GetParam();
    writeCatalogue({{2, "X", c.picture}});
    engine->loadSceneNow("Plain");
    // The answers are collected in a list, so a callback that ran twice would fail the test as
    // surely as one that never ran.
    std::vector<bool> answers;
    ZebAdsClient::ShowFullScreenAd(*engine, [&](bool shown) { answers.push_back(shown); });
    engine->frame(1.0 / 60);
    ASSERT_TRUE(open());
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_EQ(count("The ad for X names no image file"), c.noImageLines);
    tapObject(c.tapped);
    EXPECT_EQ(engine->urlOpener().opened(), c.opened);
    EXPECT_FALSE(open());
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullScreenAlone,
    ::testing::Values(ShownAlone{"ATapOnThePictureOpensTheAddress", "x.png", "FullScreenAdImage", {"https://example.com/X"}, 0},
                      ShownAlone{"AMissingPictureStillCloses", "", "CloseAdButton", {}, 1}),
    CaseName{});

// ---- the grown-up gate before the addresses, and the "Ad" badge ---------------------------------

class GatedAds : public FullScreen {
protected:
    // The base fixture's constructor has just switched the gate off, and this body runs after it.
    // The next test's base constructor switches it off again, so the setting doesn't leak into
    // tests of the ads' own path.
    GatedAds() { GrownUpGate::beforeLinks = true; }
    // Answers the gate that the tap before should have opened, after a frame for it to appear.
    // There are three answers, numbered 0 to 2, and the wrong one is the next after the right one,
    // wrapping round: for a right answer of 2 it is 0.
    void answer(bool right) {
        frames(1);
        GrownUpGate* gate = GrownUpGate::Open(*engine);
        ASSERT_TRUE(gate);
        tapObject(("GateAnswer" + std::to_string(right ? gate->rightAnswer : (gate->rightAnswer + 1) % 3)).c_str());
        frames(1);
    }
    // Finds the badge with index i in scene order. The count goes up just for objects named
    // "AdMark", since the right side of the && runs only on a match. A badge under a hidden parent
    // counts as not shown.
    bool badgeShown(size_t i) {
        size_t n = 0;
        for (ObjectHandle h : engine->sceneObjects())
            if (engine->object(h)->name == "AdMark" && n++ == i) return engine->activeInHierarchy(h);
        ADD_FAILURE() << "no badge " << i;
        return false;
    }
};

TEST_F(GatedAds, YesInTheQuestionOpensTheAddressOnlyAfterTheRightAnswer) {
    writeCatalogue({{1, "Zoo", "a.png"}, {1, "B", "b.png"}});
    loadAdsScene();
    openConfirmation();
    tapObject("DownloadButton");
    answer(false);
    EXPECT_TRUE(engine->urlOpener().opened().empty());
    EXPECT_TRUE(engine->find("ZebAdsConfirmDialog")) << "back at the question";
    // A wrong answer must leave the lock held, because the question is open again and the game
    // under it has to stay still.
    EXPECT_EQ(BalloonSpawner::currentState, State::Paused);
    tapObject("DownloadButton");
    answer(true);
    EXPECT_EQ(engine->urlOpener().opened(), std::vector<std::string>{"https://example.com/Zoo"});
    EXPECT_FALSE(engine->find("ZebAdsConfirmDialog"));
    EXPECT_EQ(BalloonSpawner::currentState, State::Playing);
}

TEST_F(GatedAds, AChildsTapOnTheFullScreenAdOpensNothing) {
    writeCatalogue({{2, "X", "x.png"}});
    engine->loadSceneNow("Plain");
    std::vector<bool> answers;
    ZebAdsClient::ShowFullScreenAd(*engine, [&](bool shown) { answers.push_back(shown); });
    engine->frame(1.0 / 60);
    tapObject("FullScreenAdImage");
    frames(1);
    // Closing the gate without an answer is not a way out of the ad: it must not open the address,
    // close the ad or run the callback.
    tapObject("CloseGateButton");
    frames(1);
    EXPECT_TRUE(engine->urlOpener().opened().empty());
    EXPECT_TRUE(open()) << "the ad stays until it is closed";
    tapObject("FullScreenAdImage");
    answer(true);
    EXPECT_EQ(engine->urlOpener().opened(), std::vector<std::string>{"https://example.com/X"});
    EXPECT_FALSE(open());
    // One answer for the whole visit: the abandoned first try must not have added one.
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(GatedAds, EveryAdShowsItsBadgeAndAnEmptyThumbnailNone) {
    // One ad is enough for both thumbnails, since the queue is filled again from the file once it
    // is empty.
    writeCatalogue({{1, "A", "a.png"}});
    loadAdsScene();
    frames(1);
    EXPECT_TRUE(badgeShown(0) && badgeShown(1)) << "thumbnails with an ad, of both kinds";
    writeCatalogue({{2, "X", "x.png"}});
    // A queue already read would go on being served after the file has changed. Clearing the
    // statics makes the next load see that the catalogue holds no thumbnail ads.
    ZebAdsClientTestAccess::resetStatics();
    loadAdsScene();
    frames(1);
    EXPECT_FALSE(badgeShown(0) || badgeShown(1)) << "thumbnails left without one";
    runFor(5.1);
    ASSERT_TRUE(open());
    EXPECT_TRUE(badgeShown(2)) << "the full-screen ad";
    const Bounds picture = engine->spriteRenderer(engine->find("FullScreenAdImage"))->bounds();
    ObjectHandle mark;
    // Keeps the last badge found, which is the full-screen ad's: its scene was loaded after the
    // thumbnails', the same order that gave it index 2 above.
    for (ObjectHandle h : engine->sceneObjects())
        if (engine->object(h)->name == "AdMark") mark = h;
    const Bounds badge = engine->spriteRenderer(mark)->bounds();
    // Y grows upwards, so maxY is the top edge. The badge may not stick out to the left or above,
    // and has to overlap the picture.
    EXPECT_TRUE(badge.minX >= picture.minX && badge.maxY <= picture.maxY && badge.overlaps(picture))
        << "in the picture's top-left corner";
    // The badge must end within the left 30 percent: for a picture 4 units wide, less than 1.2
    // units from its left edge.
    EXPECT_LT(badge.maxX, picture.minX + picture.width() * 0.3f);
}

}  // namespace
}  // namespace sky::test

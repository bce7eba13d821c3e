// Every screen at every shape we ship for: what a child taps or reads stays in view, clear of
// the others and of the strips the ads take (the bottom corners of the menus, the bottom
// banner strip of the play scene).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ads/crosspromo/CrossPromoTest.h"
#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "platform/sdl/SdlRenderer.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"
#include "support/CaseName.h"

namespace sky::test {
namespace {

struct Shape {
    const char* name;
    ScreenSize screen;
    ScreenSize builtAt{0, 0};  // a window built at another shape, then resized to this one
};

// The catalogue's pictures are far bigger than their place: a thumbnail must keep to its corner
// whatever it is given.
class Layout : public CrossPromoTest, public ::testing::WithParamInterface<Shape> {
protected:
    void open(const char* scene) {
        const Shape& shape = GetParam();
        const bool resized = shape.builtAt.width > 0;
        restart(resized ? shape.builtAt : shape.screen);
        setUp();
        writeCatalogue({{1, "Big", "big.png", 1024, 1024}, {1, "Tall", "tall.png", 512, 1024}, {2, "Full", "full.png", 1024, 1024}});
        ASSERT_TRUE(engine->loadSceneNow(scene));
        frames(2);  // anchors and pins have placed everything
        if (resized) {
            const ObjectHandle camera = engine->mainCameraObject();
            engine->setScreen(shape.screen);
            frames(2);
            EXPECT_EQ(engine->mainCameraObject(), camera) << "laid out again, not loaded again";
        }
        view = engine->mainCamera()->viewBounds();
    }
    Bounds box(const char* name) {
        ObjectHandle h = engine->find(name);
        EXPECT_TRUE(h) << name;
        SpriteRenderer* r = engine->spriteRenderer(h);
        return r ? r->bounds() : Bounds{};
    }
    // Everything under a parent: a display row or a header.
    Bounds boxOfChildren(const char* name) {
        ObjectHandle h = engine->find(name);
        EXPECT_TRUE(h) << name;
        Bounds all{1e9f, 1e9f, -1e9f, -1e9f};
        for (ObjectHandle c : engine->object(h)->transform.children)
            if (SpriteRenderer* r = engine->spriteRenderer(c); r && r->sprite) {
                Bounds b = r->bounds();
                all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
                       std::max(all.maxY, b.maxY)};
            }
        return all;
    }
    // A line of text, as wide as our bold font sets it at most: six tenths of its height a letter.
    Bounds textBox(const char* name) {
        ObjectHandle h = engine->find(name);
        EXPECT_TRUE(h) << name;
        const UIText* t = h ? engine->component<UIText>(h) : nullptr;
        if (!t) return {};
        const Vec3 p = engine->worldPosition(h);
        const float height = t->height * engine->lossyScale(h).y, width = 0.6f * height * float(t->text.size());
        return {p.x - width / 2, p.y - height / 2, p.x + width / 2, p.y + height / 2};
    }
    // The two dots in the top corners of the card art (ad_panel.svg: 540 x 340, dots of radius
    // 16 at (70, 62) and (470, 62) from its top-left).
    static std::vector<Bounds> cornerDots(const Bounds& card) {
        std::vector<Bounds> dots;
        const float ux = card.width() / 540, uy = card.height() / 340;
        for (float x : {70.0f, 470.0f})
            dots.push_back({card.minX + (x - 16) * ux, card.maxY - (62 + 16) * uy, card.minX + (x + 16) * ux,
                            card.maxY - (62 - 16) * uy});
        return dots;
    }
    std::vector<Bounds> thumbnails() {
        std::vector<Bounds> out;
        for (ObjectHandle h : engine->sceneObjects())
            if (engine->object(h)->name == "ZebThumbAd") out.push_back(engine->spriteRenderer(h)->bounds());
        return out;
    }
    // Both thumbnails show a picture, each kept to its square in a bottom corner.
    void expectThumbnailsInTheirCorners() {
        const std::vector<Bounds> thumbs = thumbnails();
        ASSERT_EQ(thumbs.size(), 2u);
        for (const Bounds& t : thumbs) {
            EXPECT_GT(t.width(), 0.5f);
            EXPECT_LE(std::max(t.width(), t.height()), 1.4f + 1e-3f);
            EXPECT_TRUE(inView(t));
            EXPECT_LT(t.minY, view.minY + 0.5f) << "at the bottom";
        }
        EXPECT_FALSE(thumbs[0].overlaps(thumbs[1]));
    }
    // Buttons on a card: each whole on it, none over another.
    void expectApartOn(std::initializer_list<const char*> buttons, const Bounds& card) {
        for (const char* a : buttons) {
            EXPECT_TRUE(inside(box(a), card)) << a;
            for (const char* b : buttons)
                if (a != b) {
                    EXPECT_FALSE(box(a).overlaps(box(b))) << a << " " << b;
                }
        }
    }
    static bool inside(const Bounds& inner, const Bounds& outer) {
        const float e = 1e-3f;
        return inner.minX >= outer.minX - e && inner.maxX <= outer.maxX + e && inner.minY >= outer.minY - e &&
               inner.maxY <= outer.maxY + e;
    }
    bool inView(const Bounds& b) const {
        const float e = 1e-3f;
        return b.minX >= view.minX - e && b.maxX <= view.maxX + e && b.minY >= view.minY - e && b.maxY <= view.maxY + e;
    }
    // Everything a finger can press stands at least a fingertip (48 device-independent pixels)
    // each way on screen; but the full-view veils and cards that take any tap, and the
    // thumbnail ads, which take the shape of whatever picture the catalogue sends.
    void expectFingertipSized() {
        const float least = 48 * engine->screen().pixelsPerDp - 1e-2f, ppu = engine->mainCamera()->pixelsPerUnit();
        int pressable = 0;
        for (ObjectHandle h : engine->sceneObjects()) {
            const SpriteRenderer* r = engine->spriteRenderer(h);
            if (!engine->activeInHierarchy(h) || !engine->component<Collider>(h) || !r || !r->sprite ||
                engine->object(h)->name == "ZebThumbAd")
                continue;
            const Bounds b = r->bounds();
            if (b.width() >= view.width() * 0.7f || b.height() >= view.height() * 0.7f) continue;
            ++pressable;
            EXPECT_GE(b.width() * ppu, least) << engine->object(h)->name;
            EXPECT_GE(b.height() * ppu, least) << engine->object(h)->name;
        }
        EXPECT_GT(pressable, 0);
    }
    // The thumbnail ads' corners: 22% of the width, 16% of the height.
    bool inAdCorner(const Bounds& b) const {
        const float w = view.width() * 0.22f, h = view.height() * 0.16f;
        const Bounds left{view.minX, view.minY, view.minX + w, view.minY + h};
        const Bounds right{view.maxX - w, view.minY, view.maxX, view.minY + h};
        return b.overlaps(left) || b.overlaps(right);
    }
    Bounds view;
};

TEST_P(Layout, TheTitleKeepsItsColumnInViewAndClearOfTheAdCorners) {
    open("Home");
    for (const char* n : {"Title", "Buddy", "StartButton"}) {
        EXPECT_TRUE(inView(box(n))) << n;
        EXPECT_FALSE(inAdCorner(box(n))) << n;
    }
    EXPECT_FALSE(box("Title").overlaps(box("Buddy")));
    EXPECT_FALSE(box("Buddy").overlaps(box("StartButton")));
    EXPECT_TRUE(inside(textBox("TitleText"), box("Title"))) << "the name sits on its ribbon";
    const Bounds label = textBox("TapToPlay");
    EXPECT_TRUE(inView(label));
    EXPECT_FALSE(label.overlaps(box("StartButton")));
    expectThumbnailsInTheirCorners();
    for (const Bounds& t : thumbnails()) {
        EXPECT_FALSE(t.overlaps(label)) << "a thumbnail covers \"Tap to play\"";
        for (const char* n : {"StartButton", "TapHint", "Buddy"}) EXPECT_FALSE(t.overlaps(box(n))) << n;
    }
    expectFingertipSized();
}

TEST_P(Layout, TheAdOverlaysFitTheView) {
    open("Home");
    // The install question, over the title.
    tapWorld(engine->worldPosition(engine->find("ZebThumbAd")));
    frames(2);
    const Bounds card = box("DialogCard");
    EXPECT_TRUE(inView(card));
    for (const char* n : {"DownloadButton", "CloseButton"}) EXPECT_TRUE(inside(box(n), card)) << n;
    EXPECT_FALSE(box("DownloadButton").overlaps(box("CloseButton")));
    expectFingertipSized();
    tapWorld(engine->worldPosition(engine->find("CloseButton")));
    // The full-screen ad, five seconds in.
    runFor(5.1);
    ASSERT_TRUE(engine->find("ZebFullScreenAd"));
    const Bounds picture = box("FullScreenAdImage"), close = box("CloseAdButton");
    EXPECT_TRUE(inView(picture));
    EXPECT_TRUE(inView(close));
    EXPECT_GT(std::max(picture.width() / view.width(), picture.height() / view.height()), 0.8f)
        << "the picture takes the screen";
    EXPECT_FALSE(picture.overlaps(close));
    // A fingertip wide, and nowhere near the play button below, where a child's tap lands.
    EXPECT_GE(close.width() * engine->mainCamera()->pixelsPerUnit(), 48.0f);
    EXPECT_FALSE(close.overlaps(box("StartButton")));
    expectFingertipSized();
}

TEST_P(Layout, TheLevelCardsFitApartAndClearOfTheAdCorners) {
    open("Level");
    const char* cards[] = {"EasyButton", "MediumButton", "HighButton", "ChallengeButton"};
    for (const char* a : cards) {
        EXPECT_TRUE(inView(box(a))) << a;
        EXPECT_FALSE(inAdCorner(box(a))) << a;
        EXPECT_FALSE(box(a).overlaps(box("HomeButton"))) << a;
        for (const char* b : cards) {
            if (a != b) {
                EXPECT_FALSE(box(a).overlaps(box(b))) << a << " " << b;
            }
        }
    }
    EXPECT_TRUE(inView(box("HomeButton")));
    EXPECT_LT(box("HomeButton").minX, view.minX + 0.5f) << "hangs from the corner";
    const Bounds heading = textBox("Heading");
    EXPECT_TRUE(inView(heading));
    EXPECT_FALSE(heading.overlaps(box("HomeButton")));
    expectThumbnailsInTheirCorners();
    for (const Bounds& t : thumbnails())
        for (const char* a : cards) EXPECT_FALSE(t.overlaps(box(a))) << a;
    expectFingertipSized();
}

TEST_P(Layout, ThePlaySceneKeepsItsControlsAboveTheBannerAndItsDisplaysApart) {
    GameManager::isChallengeMode = BalloonSpawner::isChallangeMode = true;  // the header too
    open("Main");
    // A tenth of the view, or the strip the network draws where that is taller.
    const float strip = float(smartBannerHeight(engine->screen())) / engine->mainCamera()->pixelsPerUnit();
    const float banner = view.minY + std::max(view.height() * 0.10f, strip);
    for (const char* n : {"PauseButton", "MusicButton"}) {
        EXPECT_TRUE(inView(box(n))) << n;
        EXPECT_GT(box(n).minY, banner) << n << " clear of the banner strip";
    }
    EXPECT_FALSE(box("PauseButton").overlaps(box("MusicButton")));
    EXPECT_NEAR(box("PauseButton").maxX, view.maxX, 1e-3) << "flush against the right edge";
    EXPECT_LT(box("MusicButton").minX, view.minX + 0.5f) << "hugs the left edge";
    EXPECT_NEAR(box("MusicButton").minY + box("MusicButton").maxY, box("PauseButton").minY + box("PauseButton").maxY,
                1e-3)
        << "at the pause button's height";
    const Bounds score = boxOfChildren("ScoreDisplay"), lives = boxOfChildren("LivesDisplay"),
                 header = boxOfChildren("BalloonHeader");
    for (const Bounds& b : {score, lives, header}) EXPECT_TRUE(inView(b));
    EXPECT_FALSE(score.overlaps(header));
    EXPECT_FALSE(lives.overlaps(header));
    EXPECT_FALSE(score.overlaps(lives));
    EXPECT_TRUE(inside(textBox("TargetBalloonText"), box("HeaderBackdrop")));
    expectFingertipSized();
}

// The pause button's log ends with the place it is drawn at, after any lift clear of the banner.
TEST_P(Layout, ThePauseButtonLogsThePlaceItEndsAt) {
    open("Main");
    // A resized window lifts it again: the last lift counts.
    const std::vector<std::string> lines = logLines();
    auto lifted = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
                      return l.starts_with("MM:Pause Button New Pixel Position = ");
                  }).base();
    ASSERT_NE(lifted, lines.begin());
    ASSERT_NE(lifted, lines.end());
    const Vec3 at = engine->mainCamera()->worldToScreen(engine->worldPosition(engine->find("PauseButton")));
    char expected[96];
    std::snprintf(expected, sizeof expected, "MM:Pause Button Final Pixel Position = (%.1f, %.1f, %.1f)", double(at.x),
                  double(at.y), double(at.z));
    EXPECT_EQ(*lifted, expected);
}

// Each way to play opens on its card; the card and its caption stand whole in the view.
TEST_P(Layout, TheHowToPlayCardsFitTheView) {
    for (int mode = 0; mode < 3; ++mode) {
        GameManager::isLevel1 = mode == 0;
        GameManager::isLevel2 = mode == 1;
        GameManager::isChallengeMode = BalloonSpawner::isChallangeMode = mode == 2;
        open("Main");
        const Bounds card = box(engine->object(engine->findWithTag("HTP"))->name.c_str());
        EXPECT_TRUE(inView(card)) << mode;
        EXPECT_TRUE(inside(textBox("Caption"), card)) << mode;
    }
}

TEST_P(Layout, ThePausePanelHoldsItsThreeButtons) {
    open("Main");
    tapWorld(engine->worldPosition(engine->findWithTag("HTP")));
    tapWorld(engine->worldPosition(engine->find("PauseButton")));
    frames(2);
    const Bounds panel = box("PausePanel");
    EXPECT_TRUE(inView(panel));
    expectApartOn({"HomeButton", "ResumeButton", "PlayAgainButton"}, panel);
    expectFingertipSized();
}

// The panels over the play scene, on phones of both sharpnesses too: the controls' lift is
// counted in screen pixels, so it differs between them.
class OverlayLayout : public Layout {};

TEST_P(OverlayLayout, TheGameOverPanelLeavesTheControlsAndDisplaysUncovered) {
    GameManager::isLevel2 = true;  // a game with hearts to lose
    open("Main");
    tapWorld(engine->worldPosition(engine->findWithTag("HTP")));
    BalloonSpawner::find(*engine)->ChangeGameState(BalloonSpawner::GameStates::Over);
    frames(2);
    const Bounds card = box("GameOverCard");
    EXPECT_TRUE(inView(card));
    for (const char* n : {"PauseButton", "MusicButton"}) EXPECT_FALSE(card.overlaps(box(n))) << n;
    EXPECT_FALSE(card.overlaps(boxOfChildren("ScoreDisplay")));
    EXPECT_FALSE(card.overlaps(boxOfChildren("LivesDisplay")));
    expectApartOn({"HomeButton", "PlayAgainButton", "ShareButton"}, card);
    EXPECT_TRUE(inside(boxOfChildren("GameOverBody"), card)) << "the digits and buttons sit on the card";
    expectFingertipSized();
    const Bounds veil = box("Veil");
    EXPECT_TRUE(veil.minX <= view.minX && veil.maxX >= view.maxX && veil.minY <= view.minY && veil.maxY >= view.maxY)
        << "the veil dims the whole view";
}

TEST_P(OverlayLayout, TheSharePopupAndTheGateFitTheView) {
    GameManager::isLevel2 = true;
    open("Main");
    engine->setCanvasMaker([](const SpriteRegistry& sprites, int w, int h) {
        return SdlRenderer::createSoftware(sprites, SKYPOP_ASSET_DIR, w, h);
    });
    tapWorld(engine->worldPosition(engine->findWithTag("HTP")));
    BalloonSpawner::find(*engine)->ChangeGameState(BalloonSpawner::GameStates::Over);
    runFor(3);
    tapWorld(engine->worldPosition(engine->find("ShareButton")));
    frames(2);
    const Bounds card = box("ShareCard"), picture = box("SharePicture");
    EXPECT_TRUE(inView(card));
    EXPECT_TRUE(inView(picture));
    EXPECT_GT(picture.height(), view.height() * 0.3f) << "the picture can be seen";
    EXPECT_FALSE(picture.overlaps(card));
    expectApartOn({"SharePostButton", "CloseShareButton"}, card);
    EXPECT_TRUE(inside(textBox("ShareText"), card));
    expectFingertipSized();

    tapWorld(engine->worldPosition(engine->find("SharePostButton")));
    frames(2);
    const Bounds gate = box("GateCard");
    EXPECT_TRUE(inView(gate));
    EXPECT_TRUE(inView(box("CloseGateButton")));
    expectApartOn({"GateAnswer0", "GateAnswer1", "GateAnswer2"}, gate);
    EXPECT_GE(box("GateAnswer0").width() * engine->mainCamera()->pixelsPerUnit(), 64.0f) << "large for any finger";
    EXPECT_TRUE(inside(textBox("GateQuestion"), gate));
    for (const Bounds& dot : cornerDots(gate)) {
        EXPECT_FALSE(textBox("GateQuestion").overlaps(dot)) << "the question runs into a dot";
        EXPECT_FALSE(box("CloseGateButton").overlaps(dot)) << "the close control sits on a dot";
    }
    expectFingertipSized();
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout,
                         ::testing::Values(Shape{"Phone9x16", {540, 960}}, Shape{"SharpPhone9x16", {1080, 1920}},
                                           Shape{"Tablet3x4", {720, 960}}, Shape{"Square", {800, 800}},
                                           Shape{"Wide16x9", {1280, 720}}, Shape{"SharpWide16x9", {1920, 1080}},
                                           Shape{"Wide16x9FromPhone", {1280, 720}, {540, 960}},
                                           Shape{"SharpPhone9x16FromWide", {1080, 1920}, {1280, 720}},
                                           Shape{"Phone9x16FromWide", {540, 960}, {1280, 720}},
                                           Shape{"SquareFromPhone", {800, 800}, {540, 960}},
                                           // From 1:2.5 portrait to 2.5:1 landscape.
                                           Shape{"Narrow1x2_5", {400, 1000}}, Shape{"SharpPhone9x20", {1080, 2400}},
                                           Shape{"SmallWide16x9", {960, 540}}, Shape{"Wide2_5x1", {2400, 1080}},
                                           Shape{"Narrow1x2_5FromWide", {400, 1000}, {2400, 1080}},
                                           // A short, wide desktop window.
                                           Shape{"ShortWide5x3", {1000, 600}},
                                           // Screens of two pixels to a device-independent one.
                                           Shape{"SharpPhone9x16Dp2", {1080, 1920, 2}}, Shape{"SharpWide16x9Dp2", {1920, 1080, 2}},
                                           Shape{"SharpNarrow1x2_5Dp2", {800, 2000, 2}}, Shape{"SharpShortWide5x3Dp2", {2000, 1200, 2}},
                                           Shape{"SharpShortWide5x3Dp2FromPhone", {2000, 1200, 2}, {1080, 1920, 2}}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Shapes, OverlayLayout,
                         ::testing::Values(Shape{"Phone9x16", {540, 960}}, Shape{"SharpPhone9x16", {1080, 1920}},
                                           Shape{"Tablet3x4", {720, 960}}, Shape{"Square", {800, 800}},
                                           Shape{"Wide16x9", {1280, 720}}, Shape{"VeryWide", {2400, 500}},
                                           Shape{"Narrow1x2_5", {400, 1000}}, Shape{"SharpPhone9x20", {1080, 2400}},
                                           Shape{"SmallWide16x9", {960, 540}}, Shape{"Wide2_5x1", {2400, 1080}},
                                           Shape{"ShortWide5x3", {1000, 600}}, Shape{"SharpPhone9x16Dp2", {1080, 1920, 2}},
                                           Shape{"SharpNarrow1x2_5Dp2", {800, 2000, 2}},
                                           Shape{"SharpShortWide5x3Dp2", {2000, 1200, 2}}),
                         CaseName());

}  // namespace
}  // namespace sky::test

// Every screen at every shape we ship for: what a child taps or reads stays in view, clear of
// the others and of the strips the ads take (the bottom corners of the menus, the bottom
// banner strip of the play scene).
#include <gtest/gtest.h>

#include <algorithm>

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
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

class Layout : public EngineTest, public ::testing::WithParamInterface<Shape> {
protected:
    void open(const char* scene) {
        const Shape& shape = GetParam();
        const bool resized = shape.builtAt.width > 0;
        restart(resized ? shape.builtAt : shape.screen);
        registerGame(*engine);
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
        for (ObjectHandle c : engine->get(h)->transform.children)
            if (SpriteRenderer* r = engine->spriteRenderer(c); r && r->sprite) {
                Bounds b = r->bounds();
                all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
                       std::max(all.maxY, b.maxY)};
            }
        return all;
    }
    bool inView(const Bounds& b) const {
        const float e = 1e-3f;
        return b.minX >= view.minX - e && b.maxX <= view.maxX + e && b.minY >= view.minY - e && b.maxY <= view.maxY + e;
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
    const Bounds veil = box("Veil");
    EXPECT_TRUE(veil.minX <= view.minX && veil.maxX >= view.maxX && veil.minY <= view.minY && veil.maxY >= view.maxY)
        << "the veil dims the whole view";
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout,
                         ::testing::Values(Shape{"Phone9x16", {540, 960}}, Shape{"SharpPhone9x16", {1080, 1920}},
                                           Shape{"Tablet3x4", {720, 960}}, Shape{"Square", {800, 800}},
                                           Shape{"Wide16x9", {1280, 720}}, Shape{"SharpWide16x9", {1920, 1080}},
                                           Shape{"Wide16x9FromPhone", {1280, 720}, {540, 960}},
                                           Shape{"SharpPhone9x16FromWide", {1080, 1920}, {1280, 720}},
                                           Shape{"Phone9x16FromWide", {540, 960}, {1280, 720}},
                                           Shape{"SquareFromPhone", {800, 800}, {540, 960}}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Shapes, OverlayLayout,
                         ::testing::Values(Shape{"Phone9x16", {540, 960}}, Shape{"SharpPhone9x16", {1080, 1920}},
                                           Shape{"Tablet3x4", {720, 960}}, Shape{"Square", {800, 800}},
                                           Shape{"Wide16x9", {1280, 720}}, Shape{"VeryWide", {2400, 500}}),
                         CaseName());

}  // namespace
}  // namespace sky::test

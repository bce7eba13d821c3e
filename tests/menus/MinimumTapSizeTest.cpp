// Buttons never stand smaller than a fingertip on screen, whatever the screen, the panel or the
// scene's own scale, and never smaller than the scene made them.
#include <gtest/gtest.h>

#include "menus/MinimumTapSize.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

struct TapSizeCase {
    const char* name;
    ScreenSize screen;  // 10 world units tall: a unit is a tenth of the height in pixels
    float parentScale, sceneScale;
    float expectedScale;
};

class TapSize : public EngineTest, public ::testing::WithParamInterface<TapSizeCase> {
protected:
    // A camera and a button 2 units wide and 1 tall (100 by 50 pixels of art at scale 1) on a
    // panel of the given scale.
    ObjectHandle makeButton(ScreenSize screen, float parentScale, float sceneScale) {
        restart(screen);
        engine->sprites().add({"wide", "", 200, 100, 100, false});
        ObjectHandle cam = engine->createObject("Main Camera");
        engine->object(cam)->tag = "MainCamera";
        engine->add<Camera>(cam).orthographicSize = 5;
        ObjectHandle panel = engine->createObject("Panel");
        engine->object(panel)->transform.localScale = {parentScale, parentScale, 1};
        ObjectHandle b = engine->createObject("Button", panel);
        engine->object(b)->transform.localScale = {sceneScale, sceneScale, 1};
        engine->add<SpriteRenderer>(b).sprite = engine->sprites().find("wide");
        engine->add<MinimumTapSize>(b);
        frames(1);
        return b;
    }
    Vec3 scaleOf(ObjectHandle h) { return engine->object(h)->transform.localScale; }
};

TEST_P(TapSize, GrowsKeepingItsShapeUntilItsShortSideIsAFingertip) {
    const TapSizeCase& c = GetParam();
    const ObjectHandle b = makeButton(c.screen, c.parentScale, c.sceneScale);
    EXPECT_NEAR(scaleOf(b).x, c.expectedScale, 1e-4f);
    EXPECT_EQ(scaleOf(b).x, scaleOf(b).y) << "keeps its shape";
}

INSTANTIATE_TEST_SUITE_P(Screens, TapSize,
                         ::testing::Values(
                             // 1000 tall: the short side is 100 px at scale 1, 80 at 0.8.
                             TapSizeCase{"BigEnoughStaysAtTheScenesScale", {1000, 1000}, 1, 0.8f, 0.8f},
                             // 400 tall: 40 px a unit, so it takes 1.2 units for 48 px.
                             TapSizeCase{"ShortScreenGrows", {600, 400}, 1, 0.8f, 1.2f},
                             TapSizeCase{"TwoPixelsADpGrows", {1000, 1000, 2}, 1, 0.8f, 0.96f},
                             // A panel fitted to half its size: the button makes up for it.
                             TapSizeCase{"OnAShrunkPanelGrows", {1000, 1000}, 0.5f, 0.8f, 0.96f},
                             TapSizeCase{"AtAFractionalScaleGrows", {1000, 1000, 1.5f}, 1, 0.5f, 0.72f}),
                         CaseName());

TEST_F(TapSize, FollowsTheScreenBackToTheScenesScaleAndTakesANewOne) {
    const ObjectHandle b = makeButton({600, 400}, 1, 0.8f);
    ASSERT_NEAR(scaleOf(b).x, 1.2f, 1e-4f);
    engine->setScreen({1000, 1000});
    frames(1);
    EXPECT_NEAR(scaleOf(b).x, 0.8f, 1e-4f) << "no bigger than the scene made it, once there is room";
    // A layout sets a new scale, then the window shrinks again: the new one is the scene's.
    engine->object(b)->transform.localScale = {0.6f, 0.6f, 1};
    engine->setScreen({600, 400});
    frames(1);
    EXPECT_NEAR(scaleOf(b).x, 1.2f, 1e-4f);
    engine->setScreen({1000, 1000});
    frames(1);
    EXPECT_NEAR(scaleOf(b).x, 0.6f, 1e-4f);
}

}  // namespace
}  // namespace sky::test

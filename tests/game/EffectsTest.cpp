// The decorations: shake, alpha pulse and flip-book.
#include <gtest/gtest.h>

#include "game/FadeInOutObject.h"
#include "game/ZombieAnimator.h"
#include "game/cameraShake.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Drives one decoration at a time on a scene that holds just a root object, stepping frames by
// hand and reading back what the engine would show. The tests add their component, set its fields
// and then call flushStarts, so that start-up is over before the first counted frame. From there
// they compare positions, alphas or sprites with values worked out from frame counts or elapsed
// seconds.
class Effects : public EngineTest {
protected:
    Effects() {
        engine->registerScene("E", [](Engine& e) { e.createObject("Root"); });
        engine->loadSceneNow("E");
    }
};

TEST_F(Effects, AShakeJittersAboutTheStartingPoseFor51FramesThenStays) {
    ObjectHandle h = engine->createObject("Cam");
    engine->object(h)->transform.localPosition = {1, 2, -10};
    auto& s = engine->add<cameraShake>(h);
    engine->flushStarts();
    // The later checks expect (1, 2), not (7, 7): the shake works from the pose taken at start-up,
    // not from where the object is when Shake is called.
    engine->setWorldPosition(h, {7, 7, 7});  // moved since creation
    s.Shake();
    int shaking = 0;
    for (int i = 0; i < 80; ++i) {
        // Counted before the frame runs, so this is the number of frames entered with intensity
        // left. The other 29 of the 80 frames check that nothing drifts once it is spent.
        if (s.shake_intensity > 0) ++shaking;
        engine->frame(1.0 / 60);
        Vec3 p = engine->worldPosition(h);
        ASSERT_NEAR(p.x, 1, 0.1f);
        ASSERT_NEAR(p.y, 2, 0.1f);
    }
    EXPECT_EQ(shaking, 51);
    Vec3 last = engine->worldPosition(h);
    frames(5);
    EXPECT_EQ(engine->worldPosition(h), last);
}

TEST_F(Effects, ThePulseNeverShowsFullOrNoAlphaForAFrameAndCyclesIn163Frames) {
    ObjectHandle h = engine->createObject("Pulse");
    engine->add<SpriteRenderer>(h).color = {0.2f, 0.4f, 0.6f, 1};
    engine->add<FadeInOutObject>(h);
    engine->flushStarts();
    std::vector<float> seen;
    for (int i = 0; i < 400; ++i) {
        // Read before the frame, so seen[0] is the alpha left by start-up and seen[163] the one
        // after 163 frames.
        seen.push_back(engine->spriteRenderer(h)->color.a);
        engine->frame(1.0 / 60);
    }
    for (float a : seen) {
        ASSERT_GT(a, 0.0f);
        ASSERT_LT(a, 1.0f);
    }
    EXPECT_FLOAT_EQ(seen[0], 0.7176471f);
    EXPECT_FLOAT_EQ(seen[163], seen[0]);
    // 326 is two cycles of 163, so rounding must not build up from one cycle to the next.
    EXPECT_FLOAT_EQ(seen[326], seen[0]);
    EXPECT_EQ(engine->spriteRenderer(h)->color.r, 0.2f) << "only alpha changes";
}

TEST_F(Effects, TheFlipBookFollowsSceneTime) {
    Sprite a = engine->sprites().add({"a", "", 1, 1, 1, false});
    Sprite b = engine->sprites().add({"b", "", 1, 1, 1, false});
    Sprite c = engine->sprites().add({"c", "", 1, 1, 1, false});
    ObjectHandle h = engine->createObject("Book");
    engine->add<SpriteRenderer>(h);
    auto& z = engine->add<ZombieAnimator>(h);
    z.sprites = {a, b, c};
    z.framesPerSecond = 4;
    engine->flushStarts();
    // 2.6 s at 4 per second is 10.4, cut to 10, and 10 mod 3 is 1. The 0.4 to spare keeps small
    // rounding errors in the sum from changing the sprite.
    for (int i = 0; i < 13; ++i) engine->frame(0.2);  // 2.6 s: n = 10, sprite 1
    EXPECT_EQ(engine->spriteRenderer(h)->sprite, b);
    engine->setTimeScale(0);
    frames(30);
    EXPECT_EQ(engine->spriteRenderer(h)->sprite, b);

    // A menu's flip-book counts real time instead, so it plays on while game time stands still.
    ObjectHandle m = engine->createObject("MenuBook");
    engine->add<SpriteRenderer>(m);
    auto& menu = engine->add<ZombieAnimator>(m);
    menu.sprites = {a, b, c};
    menu.framesPerSecond = 4;
    menu.unscaledTime = true;
    engine->flushStarts();
    // The time scale is still 0 here, so a flip-book on scene time would gain nothing from these
    // frames.
    for (int i = 0; i < 13; ++i) engine->frame(0.2);
    EXPECT_EQ(engine->spriteRenderer(m)->sprite, b);
}

}  // namespace
}  // namespace sky::test

// Pinning objects to screen edges: AnchorScript once at creation, AdjustPosition every frame.
#include <gtest/gtest.h>

#include "menus/AdjustPosition.h"
#include "menus/AnchorScript.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

using X = AnchorScript::XAnchorLocations;
using Y = AnchorScript::YAnchorLocations;

// Answers "adjustPosition" and notes where its object stood when it did.
class AdjustProbe : public ComponentOf<AdjustProbe> {
public:
    // Counts the messages received, so a test can tell being told once from being told again.
    int calls = 0;
    // The position at the moment of the message. If it equals the final position, the move came
    // before the message.
    Vec3 seenAt;
    void adjustPosition() {
        ++calls;
        seenAt = position();
    }
    // Lists the handler under the name the message is sent by. The table is static because the
    // returned span only points at it and must stay valid after the call.
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&AdjustProbe::adjustPosition>("adjustPosition")};
        return table;
    }
};

// One way to anchor and where it should end up. The expected coordinate is the screen edge plus an
// offset of half the sprite: for RightTop, 1 unit left and 0.5 down from the corner.
struct AnchorCase {
    const char* name;
    X x;
    Y y;
    bool withSprite;  // a sprite 2 units wide and 1 tall, else no renderer
    // Expected position as a viewport point plus an offset in world units.
    float vx, vy, dx, dy;
    bool keepX, keepY;  // None: the starting coordinate stays
};

struct AspectCase {
    const char* name;
    ScreenSize screen;
};

// Combines five anchor choices with three screen shapes, so 15 tests in all. The expected edge is
// asked of the camera each time instead of being written down per shape.
class Anchoring : public EngineTest, public ::testing::WithParamInterface<std::tuple<AnchorCase, AspectCase>> {};

TEST_P(Anchoring, PutsTheObjectFlushAgainstItsEdgeAndThenTellsTheOthers) {
    const auto [c, aspect] = GetParam();
    // Comes first, since it starts a new engine with this screen; objects made earlier would not
    // be in it.
    restart(aspect.screen);
    // 200 by 100 pixels at 100 per unit gives the 2 by 1 units that the expected offsets rely on.
    engine->sprites().add({"box", "", 200, 100, 100, false});
    ObjectHandle cam = engine->createObject("Main Camera");
    engine->object(cam)->tag = "MainCamera";
    // With the camera at the origin, code that measured from the world's centre instead of the
    // camera's would pass unnoticed.
    engine->object(cam)->transform.localPosition = {0.5f, -0.25f, -10};  // off the origin on purpose
    auto& camera = engine->add<Camera>(cam);
    const Vec3 start{0.3f, 0.7f, 4};
    ObjectHandle o = engine->createObject("Anchored");
    engine->object(o)->transform.localPosition = start;
    if (c.withSprite) engine->add<SpriteRenderer>(o).sprite = engine->sprites().find("box");
    auto& a = engine->add<AnchorScript>(o);
    a.xAnchorLocation = c.x;
    a.yAnchorLocation = c.y;
    auto& probe = engine->add<AdjustProbe>(o);
    // Anchoring is done by the end of this call, before a single frame has run.
    engine->flushStarts();

    const Vec3 edge = camera.viewportToWorld({c.vx, c.vy, 0});
    const Vec3 p = engine->worldPosition(o);
    EXPECT_NEAR(p.x, c.keepX ? start.x : edge.x + c.dx, 1e-4);
    EXPECT_NEAR(p.y, c.keepY ? start.y : edge.y + c.dy, 1e-4);
    EXPECT_EQ(p.z, start.z) << "the depth never changes";
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.seenAt, p) << "told after the move";
    // Put back by hand: with the screen unchanged, three frames must not pull the object to its
    // edge again.
    engine->object(o)->transform.localPosition = start;
    frames(3);
    EXPECT_EQ(engine->worldPosition(o), start) << "once, at creation";
}

// For a None axis the viewport number is not used, as the start coordinate is expected instead.
// BareCorner has no renderer, hence no size, so the object's own point lands exactly on the
// corner.
INSTANTIATE_TEST_SUITE_P(
    Table, Anchoring,
    ::testing::Combine(
        ::testing::Values(AnchorCase{"RightTop", X::Right, Y::Top, true, 1, 1, -1, -0.5f, false, false},
                          AnchorCase{"CenterCenter", X::Center, Y::Center, true, 0.5f, 0.5f, 0, 0, false, false},
                          AnchorCase{"LeftNone", X::Left, Y::None, true, 0, 0, 1, 0, false, true},
                          AnchorCase{"NoneBottom", X::None, Y::Bottom, true, 0, 0, 0, 0.5f, true, false},
                          AnchorCase{"BareCorner", X::Right, Y::Bottom, false, 1, 0, 0, 0, false, false}),
        ::testing::Values(AspectCase{"Tall", {540, 960}}, AspectCase{"Square", {800, 800}},
                          AspectCase{"Wide", {1280, 720}})),
    [](const auto& row) {
        return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
    });

TEST_F(EngineTest, AnchoringFollowsTheScreenWhenItChangesShape) {
    restart({540, 960});
    engine->sprites().add({"box", "", 200, 100, 100, false});
    ObjectHandle cam = engine->createObject("Main Camera");
    engine->object(cam)->tag = "MainCamera";
    auto& camera = engine->add<Camera>(cam);
    ObjectHandle o = engine->createObject("Anchored");
    engine->add<SpriteRenderer>(o).sprite = engine->sprites().find("box");
    auto& a = engine->add<AnchorScript>(o);
    a.xAnchorLocation = X::Right;
    a.yAnchorLocation = Y::Top;
    auto& probe = engine->add<AdjustProbe>(o);
    // Anchors once in the tall shape, which is the first of the two calls counted below.
    frames(1);
    engine->setScreen({1280, 720});
    frames(1);
    // Asked for after the change, so this is the corner of the wide screen, not the one the object
    // was first pinned to.
    const Vec3 corner = camera.viewportToWorld({1, 1, 0});
    EXPECT_NEAR(engine->worldPosition(o).x, corner.x - 1, 1e-4);
    EXPECT_NEAR(engine->worldPosition(o).y, corner.y - 0.5f, 1e-4);
    EXPECT_EQ(probe.calls, 2) << "told again";
    // Setting a size is not enough to trigger the message; the size has to differ from the current
    // one.
    engine->setScreen({1280, 720});
    frames(2);
    EXPECT_EQ(probe.calls, 2) << "the same size is no change";
}

TEST_F(EngineTest, AnchoringWithNobodyAnsweringTheMessageCompletesQuietly) {
    ObjectHandle cam = engine->createObject("Main Camera");
    engine->object(cam)->tag = "MainCamera";
    engine->add<Camera>(cam);
    ObjectHandle o = engine->createObject("Anchored");
    engine->add<AnchorScript>(o);
    engine->flushStarts();
    EXPECT_TRUE(logLines().empty());
    // No location was chosen, so this also fixes the defaults: left and top. Without a sprite
    // there is no offset, and the match is exact.
    EXPECT_EQ(engine->worldPosition(o), engine->component<Camera>(cam)->viewportToWorld({0, 1, 0}));
}

TEST_F(EngineTest, AdjustPositionHoldsItsPointOneUnitInFrontOfTheCameraAgainstOtherMoves) {
    ObjectHandle cam = engine->createObject("Main Camera");
    engine->object(cam)->tag = "MainCamera";
    engine->object(cam)->transform.localPosition = {1, 2, -10};
    engine->add<Camera>(cam);
    ObjectHandle o = engine->createObject("Pinned");
    auto& pin = engine->add<AdjustPosition>(o);
    pin.xPercentage = 50;
    pin.yPercentage = 50;
    engine->flushStarts();
    for (int i = 0; i < 3; ++i) {
        // Moved away before every frame, so a single adjustment at start-up would fail on the
        // first pass.
        engine->object(o)->transform.localPosition = {7, 7, 7};
        frames(1);
        // 50 percent both ways is the middle of the view, which is the camera's own x and y. One
        // unit in front of z = -10 is -9.
        EXPECT_EQ(engine->worldPosition(o), (Vec3{1, 2, -9}));
    }
    // It follows the screen as it changes shape.
    pin.xPercentage = 100;
    engine->setScreen({2000, 1000});
    frames(1);
    // The screen is now twice as wide as tall. A half height of 5 units gives a half width of 10,
    // and the camera stands at x = 1, so the right edge is at 11.
    EXPECT_NEAR(engine->worldPosition(o).x, 1 + 10, 1e-4);
}

}  // namespace
}  // namespace sky::test

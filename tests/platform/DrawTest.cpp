// The drawing pass: order, placement, and no redraw of a still screen.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

class RecordingRenderer : public Renderer {
public:
    void beginFrame(Color, float ppu) override {
        ++frames;
        pixelsPerUnit = ppu;
        sprites.clear();
        texts.clear();
    }
    void drawSprite(const SpriteDraw& d) override { sprites.push_back(d); }
    void drawText(const TextDraw& d) override { texts.push_back(d.text); }
    void endFrame() override {}
    ScreenSize drawableSize() const override { return size; }
    ScreenSize size{200, 100};
    int frames = 0;
    float pixelsPerUnit = 0;
    std::vector<SpriteDraw> sprites;
    std::vector<std::string> texts;
};

// Counts the re-layouts its object is asked for.
class LayoutProbe : public ComponentOf<LayoutProbe> {
public:
    int layouts = 0;
    void screenChanged() { ++layouts; }
    std::span<const Method> methods() const override {
        static const Method table[] = {method<&LayoutProbe::screenChanged>("screenChanged")};
        return table;
    }
};

class Drawing : public EngineTest {
protected:
    Drawing() {
        engine->registerScene("D", [](Engine& e) {
            ObjectHandle cam = e.createObject("Cam");
            e.object(cam)->tag = "MainCamera";
            e.add<Camera>(cam);
        });
        engine->loadSceneNow("D");
        engine->setRenderer(&rec);
        box = engine->sprites().add({"box", "", 100, 50, 100, false});  // 1 x 0.5 units
    }
    ObjectHandle add(const char* name, int layer, int order, Vec3 p = {}) {
        ObjectHandle h = engine->createObject(name);
        engine->object(h)->transform.localPosition = p;
        auto& r = engine->add<SpriteRenderer>(h);
        r.sprite = box;
        r.sortingLayer = layer;
        r.orderInLayer = order;
        return h;
    }
    RecordingRenderer rec;
    Sprite box;
};

TEST_F(Drawing, SortsByLayerThenOrderThenCreationAndPlacesInPixels) {
    ObjectHandle a = add("a", 1, 0, {1, 1, 0});
    ObjectHandle b = add("b", 0, 5);
    ObjectHandle c = add("c", 0, 5);
    add("d", 0, -1);
    // Layer -5 would sort in front of the rest, so if an inactive object were drawn there would be
    // five sprites and each index below would shift.
    ObjectHandle hidden = add("hidden", -5, 0);
    engine->setActive(hidden, false);
    ObjectHandle label = engine->createObject("label");
    engine->add<UIText>(label).text = "hi";
    engine->object(a)->transform.localScale = {2, -1, 1};
    frames(1);
    // The drawable is 200x100 pixels: the view is 10 units tall, so 10 pixels a unit.
    ASSERT_EQ(rec.sprites.size(), 4u);
    EXPECT_EQ(rec.pixelsPerUnit, 10.0f);
    // The centre of the drawable is (100, 50), and one unit is 10 pixels: x is 100 + 10 and y is
    // 50 - 10.
    EXPECT_FLOAT_EQ(rec.sprites[3].centerX, 110.0f);  // a: last, at (1, 1) from the centre
    EXPECT_FLOAT_EQ(rec.sprites[3].centerY, 40.0f);   // y grows downwards on screen
    EXPECT_FLOAT_EQ(rec.sprites[3].width, 20.0f);
    // The sprite is 0.5 units tall, so a scale of -1 gives -5 pixels: the sign is how a flip
    // reaches the renderer.
    EXPECT_FLOAT_EQ(rec.sprites[3].height, -5.0f);    // mirrored
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"hi"}));
    // d (order -1) first, then b and c by creation.
    engine->spriteRenderer(b)->color = {1, 0, 0, 1};
    // With equal layer and order, b and c are told apart by colour alone.
    engine->spriteRenderer(c)->color = {0, 1, 0, 1};
    frames(1);
    EXPECT_EQ(rec.sprites[0].color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(rec.sprites[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(rec.sprites[2].color, (Color{0, 1, 0, 1}));
}

TEST_F(Drawing, AStillScreenIsNotDrawnAgain) {
    ObjectHandle a = add("a", 0, 0);
    frames(1);
    EXPECT_EQ(rec.frames, 1);
    frames(10);
    EXPECT_EQ(rec.frames, 1);
    EXPECT_FALSE(engine->drewLastFrame());
    engine->spriteRenderer(a)->color.a = 0.5f;
    frames(1);
    EXPECT_EQ(rec.frames, 2);
    engine->requestRedraw();  // the window lost its picture
    frames(1);
    EXPECT_EQ(rec.frames, 3);
}

// A window hands the engine its screen before every frame. At two pixels a dp that same screen
// is no new one: nothing is laid out again, and a still picture is not drawn again.
TEST_F(Drawing, TheSameSharpScreenEveryFrameIsNoNewScreen) {
    const ScreenSize sharp{200, 100, 2};
    engine->setScreen(sharp);
    const LayoutProbe& probe = engine->add<LayoutProbe>(add("a", 0, 0));
    for (int i = 0; i < 10; ++i) {
        engine->setScreen(sharp);
        frames(1);
    }
    EXPECT_EQ(rec.frames, 1);
    EXPECT_EQ(probe.layouts, 1);
    EXPECT_EQ(engine->screen().pixelsPerDp, 2.0f) << "the drawing keeps the screen's sharpness";
    rec.size = {100, 200};  // turned: a new screen, laid out and drawn once
    for (int i = 0; i < 3; ++i) {
        engine->setScreen({100, 200, 2});
        frames(1);
    }
    EXPECT_EQ(probe.layouts, 2);
    EXPECT_EQ(rec.frames, 2);
}

}  // namespace
}  // namespace sky::test

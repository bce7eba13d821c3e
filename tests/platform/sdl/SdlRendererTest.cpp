// The software renderer, checked pixel by pixel on tiny scenes: where sprites land, how tint,
// alpha, rotation and mirroring come out, the plain shapes that stand in for missing art, and
// screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/image/ImageDecoder.h"
#include "platform/render/Camera.h"
#include "platform/render/Fonts.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/sdl/Blitter.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

bool near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// A frame read back from a saved PNG, as the people looking at screenshots will see it.
class Picture {
public:
    explicit Picture(const std::filesystem::path& png) {
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    explicit operator bool() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Rgb at(int x, int y) const {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        Uint32 p = row[x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

constexpr int kSize = 200;  // camera size 5: 20 pixels per unit, world origin at (100, 100)
constexpr Color kBackground{0.2f, 0.4f, 0.6f, 1};
const Rgb kBackgroundRgb{51, 102, 153};

class SoftwareRenderer : public ::testing::Test {
protected:
    explicit SoftwareRenderer(std::filesystem::path assets = SKYPOP_ASSET_DIR) : dir(makeTempDir()), assetDir(assets) {
        engine = std::make_unique<Engine>(EngineOptions{dir, 1, {kSize, kSize}}, headlessServices(dir));
        ObjectHandle cam = engine->createObject("Main Camera");
        engine->object(cam)->tag = "MainCamera";
        camera = &engine->add<Camera>(cam);
        camera->orthographicSize = 5;
        camera->background = kBackground;
        white = engine->sprites().add({"white", "white.svg", 8, 8, 8});
    }
    ~SoftwareRenderer() override {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    ObjectHandle spriteAt(Sprite s, Vec3 position, Vec3 scale = {1, 1, 1}, float degrees = 0, Color color = {}) {
        ObjectHandle h = engine->createObject("Thing");
        GameObject& o = *engine->object(h);
        o.transform.localPosition = position;
        o.transform.localScale = scale;
        o.transform.localRotation = Quat::fromZDegrees(degrees);
        auto& r = engine->add<SpriteRenderer>(h);
        r.sprite = s;
        r.color = color;
        return h;
    }

    // Draws one frame and reads it back through a PNG.
    std::unique_ptr<Picture> draw(int width = kSize, int height = kSize) {
        if (!renderer) renderer = SdlRenderer::createSoftware(engine->sprites(), assetDir, width, height);
        engine->setRenderer(renderer.get());
        engine->frame(1.0 / 60);
        auto file = dir / "frame.png";
        EXPECT_TRUE(renderer->savePng(file));
        return std::make_unique<Picture>(file);
    }

    std::filesystem::path dir;
    std::filesystem::path assetDir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SdlRenderer> renderer;
    Camera* camera = nullptr;
    Sprite white;
};

TEST_F(SoftwareRenderer, SpriteLandsAtItsWorldPosition) {
    // Up and to the right of the centre: a flipped or swapped axis puts it somewhere else.
    spriteAt(white, {2, 1, 0}, {1, 1, 1}, 0, {0, 1, 0, 1});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    EXPECT_EQ(pic->at(140, 80), (Rgb{0, 255, 0}));
    EXPECT_EQ(pic->at(140, 120), kBackgroundRgb);  // mirrored vertically
    EXPECT_EQ(pic->at(80, 60), kBackgroundRgb);    // axes swapped
    EXPECT_EQ(pic->at(60, 120), kBackgroundRgb);
    // One unit across is 20 pixels: inside near the edge, outside just beyond it.
    EXPECT_EQ(pic->at(131, 80), (Rgb{0, 255, 0}));
    EXPECT_EQ(pic->at(128, 80), kBackgroundRgb);
}

TEST_F(SoftwareRenderer, DecodedPicturesDrawUprightUntilTheirOwnerLetsGo) {
    // Red on top, blue below, as a downloaded ad's rows come from the decoder.
    auto pixels = std::make_shared<sky::Picture>();
    pixels->width = 4;
    pixels->height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels->rgba.insert(pixels->rgba.end(), {uint8_t(y < 2 ? 255 : 0), 0, uint8_t(y < 2 ? 0 : 255), 255});
    SpriteInfo info;
    info.name = "ad";
    info.pixelWidth = info.pixelHeight = 4;
    info.pixelsPerUnit = 2;  // two units square: 40 pixels on this canvas
    info.bitmap = true;
    info.picture = pixels;
    spriteAt(engine->sprites().add(info), {0, 0, 0});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    EXPECT_EQ(pic->at(100, 85), (Rgb{255, 0, 0}));
    EXPECT_EQ(pic->at(100, 115), (Rgb{0, 0, 255}));
    pixels.reset();
    engine->requestRedraw();
    EXPECT_EQ(draw()->at(100, 85), kBackgroundRgb);
}

TEST_F(SoftwareRenderer, TintAndAlphaBlendOverTheBackground) {
    spriteAt(white, {0, 0, 0}, {2, 2, 1}, 0, {1, 0, 0, 0.5f});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    const Rgb expected{int(0.5f * 255 + 0.5f * 51), int(0.5f * 102), int(0.5f * 153)};
    EXPECT_TRUE(near(pic->at(100, 100), expected)) << pic->at(100, 100) << " expected " << expected;
}

TEST_F(SoftwareRenderer, RotationTurnsCounterClockwise) {
    // A bar 4 units long and a quarter unit thick; which pixels it covers shows the turn.
    struct Case {
        float degrees;
        int coveredDx, coveredDy;  // screen offsets from the centre, y down
        int emptyDx, emptyDy;
    };
    const Case cases[] = {
        {0, 30, 0, 0, -30},
        {90, 0, -30, 30, 0},
        {45, 21, -21, 21, 21},  // counter-clockwise: the right end goes up the screen
        {-45, 21, 21, 21, -21},
    };
    ObjectHandle bar = spriteAt(white, {0, 0, 0}, {4, 0.25f, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        engine->object(bar)->transform.localRotation = Quat::fromZDegrees(c.degrees);
        auto pic = draw();
        ASSERT_TRUE(*pic);
        EXPECT_EQ(pic->at(100 + c.coveredDx, 100 + c.coveredDy), (Rgb{255, 255, 255}));
        EXPECT_EQ(pic->at(100 + c.emptyDx, 100 + c.emptyDy), kBackgroundRgb);
    }
}

TEST_F(SoftwareRenderer, RendererWithoutSpriteDrawsNothing) {
    spriteAt(Sprite{}, {0, 0, 0}, {3, 3, 1});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7) ASSERT_EQ(pic->at(x, y), kBackgroundRgb) << x << ", " << y;
}

TEST_F(SoftwareRenderer, ScreenshotIsAPngOfTheCanvasSize) {
    auto pic = draw(120, 80);
    ASSERT_TRUE(*pic);
    EXPECT_EQ(pic->width(), 120);
    EXPECT_EQ(pic->height(), 80);
    EXPECT_FALSE(renderer->savePng(dir / "no-such-folder" / "frame.png"));
}

TEST_F(SoftwareRenderer, TextIsDrawnCentredOnItsPoint) {
    if (fontFiles({}).empty()) GTEST_SKIP() << "no DejaVu font installed";
    renderer = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    renderer->beginFrame(kBackground, 20);
    renderer->drawText({"HHHH", 70, 120, 30, Color{0, 0, 0, 1}});
    renderer->endFrame();
    ASSERT_TRUE(renderer->savePng(dir / "text.png"));
    Picture pic(dir / "text.png");
    ASSERT_TRUE(pic);
    int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (pic.at(x, y) != kBackgroundRgb) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 70, 3);
    // Capitals sit a little above the middle of their line, never far from it.
    EXPECT_NEAR((minY + maxY) / 2.0, 120, 30 / 4.0);
    EXPECT_LE(maxY - minY, 30);
}

// Where a text drew, as the smallest rectangle around every pixel it changed.
struct Inked {
    int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
};

class Texts : public SoftwareRenderer {
protected:
    Inked drawnText(const TextDraw& d) {
        renderer = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
        renderer->beginFrame(kBackground, 20);
        renderer->drawText(d);
        renderer->endFrame();
        EXPECT_TRUE(renderer->savePng(dir / "text.png"));
        Picture pic(dir / "text.png");
        Inked ink;
        for (int y = 0; pic && y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (pic.at(x, y) != kBackgroundRgb) {
                    ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                }
        return ink;
    }
};

struct BoxedText {
    const char* name;
    const char* text;
};

class TextInABox : public Texts, public ::testing::WithParamInterface<BoxedText> {};

TEST_P(TextInABox, WrapsAndShrinksToStayInsideIt) {
    if (fontFiles({}).empty()) GTEST_SKIP() << "no DejaVu font installed";
    TextDraw d{GetParam().text, 100, 100, 20, Color{0, 0, 0, 1}};
    d.boxWidth = 120;
    d.boxHeight = 60;
    const Inked ink = drawnText(d);
    ASSERT_GE(ink.maxX, 0) << "no text drawn";
    EXPECT_GE(ink.minX, 40 - 1);
    EXPECT_LE(ink.maxX, 160 + 1);
    EXPECT_GE(ink.minY, 70 - 1);
    EXPECT_LE(ink.maxY, 130 + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextInABox,
    ::testing::Values(BoxedText{"Short", "Zoo"},
                      BoxedText{"ManyWords", "Are you sure you want to download Bubble Bath Deluxe Edition for Kids"},
                      BoxedText{"OneLongWord", "Are you sure you want to download Supercalifragilisticexpialidocious"},
                      BoxedText{"WithoutBlanks", "日本語日本語日本語日本語日本語日本語日本語日本語日本語日本語"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Texts, ACharacterNoFontHasDrawsAsNothing) {
    if (fontFiles({}).empty()) GTEST_SKIP() << "no DejaVu font installed";
    const Inked plain = drawnText({"HH", 100, 100, 30, Color{0, 0, 0, 1}});
    const Inked unknown = drawnText({"HH\U0010FFFD", 100, 100, 30, Color{0, 0, 0, 1}});
    EXPECT_EQ(unknown.minX, plain.minX) << "no empty box beside the letters";
    EXPECT_EQ(unknown.maxX, plain.maxX);
}

TEST_F(Texts, CharactersTheFirstFontLacksComeFromAnotherInstalledOne) {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"))
        GTEST_SKIP() << "no font with Japanese installed (fonts-droid-fallback)";
    const Inked ink = drawnText({"日本語", 100, 100, 30, Color{0, 0, 0, 1}});
    ASSERT_GE(ink.maxX, 0) << "nothing drawn";
    EXPECT_GT(ink.maxX - ink.minX, 60) << "three wide characters, not dropped";
}

TEST_F(SoftwareRenderer, ArtRasterisedOnWorkerThreadsDrawsAsArtRasterisedOneByOne) {
    // Enough of our own pictures that several workers share the job list.
    const char* const art[] = {"balloon_star.svg", "balloon_dots.svg", "balloon_heart.svg", "balloon_moon.svg",
                               "balloon_bomb.svg", "balloon_tenplus.svg", "burst.svg", "digit_3.svg",
                               "life_on.svg", "btn_pause.svg", "point.svg", "arrow.svg"};
    for (size_t i = 0; i < std::size(art); ++i) {
        Sprite s = engine->sprites().add({art[i], art[i], 100, 100, 100});
        spriteAt(s, {float(i % 4) * 2.5f - 3.75f, float(i / 4) * 2.5f - 2.5f, 0}, {2, 2, 1});
    }
    renderer = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    renderer->rasteriseAll(camera->pixelsPerUnit());
    auto pooled = draw();
    renderer.reset();  // a fresh one rasterises each picture as it is first drawn
    auto single = draw();
    ASSERT_TRUE(*pooled && *single);
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) differing += pooled->at(x, y) == single->at(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

// Sprites whose art comes from a folder the test writes itself.
class SoftwareRendererOwnArt : public SoftwareRenderer {
protected:
    SoftwareRendererOwnArt() : SoftwareRenderer(makeTempDir()) {
        write("left_half.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
              R"(<rect x="0" y="0" width="5" height="10" fill="#ffffff"/></svg>)");
        // Its edge falls inside a pixel of a small picture, so stretching one shows.
        write("narrow.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
              R"(<rect x="0" y="0" width="4.7" height="10" fill="#ffffff"/></svg>)");
        write("top_half.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
              R"(<rect x="0" y="0" width="10" height="5" fill="#ffffff"/></svg>)");
        write("full.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="7" viewBox="0 0 10 7">)"
              R"(<rect x="0" y="0" width="10" height="7" fill="#ffffff"/></svg>)");
        write("broken.svg", "this is not a picture");
        write("white.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#fff"/></svg>)");
    }
    ~SoftwareRendererOwnArt() override {
        std::error_code ec;
        std::filesystem::remove_all(assetDir, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(assetDir / name) << text; }
};

TEST_F(SoftwareRendererOwnArt, NegativeScaleMirrors) {
    Sprite left = engine->sprites().add({"left", "left_half.svg", 10, 10, 10});  // 1 unit: 20 pixels
    Sprite top = engine->sprites().add({"top", "top_half.svg", 10, 10, 10});
    ObjectHandle a = spriteAt(left, {-2, 0, 0}, {2, 2, 1});
    ObjectHandle b = spriteAt(top, {2, 0, 0}, {2, 2, 1});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    const Rgb w{255, 255, 255};
    EXPECT_EQ(pic->at(50, 100), w);  // left half of the sprite around x 60
    EXPECT_EQ(pic->at(70, 100), kBackgroundRgb);
    EXPECT_EQ(pic->at(140, 90), w);  // top half of the sprite around y 100
    EXPECT_EQ(pic->at(140, 110), kBackgroundRgb);

    engine->object(a)->transform.localScale = {-2, 2, 1};
    engine->object(b)->transform.localScale = {2, -2, 1};
    pic = draw();
    ASSERT_TRUE(*pic);
    EXPECT_EQ(pic->at(50, 100), kBackgroundRgb);
    EXPECT_EQ(pic->at(70, 100), w);
    EXPECT_EQ(pic->at(140, 90), kBackgroundRgb);
    EXPECT_EQ(pic->at(140, 110), w);
}

TEST_F(SoftwareRendererOwnArt, SpriteBiggerThanTheScreenIsCutNotMoved) {
    // 30 units (600 pixels) across, centred left of the middle: it overhangs every edge, as the
    // veil behind an overlay does. Its white half ends at x 40.
    Sprite left = engine->sprites().add({"left", "left_half.svg", 10, 10, 10});
    spriteAt(left, {-3, 0.5f, 0}, {30, 30, 1}, 0, {1, 1, 0, 1});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    // Stretched thirtyfold the edge is soft; where it crosses half-way is what must not move.
    for (int y : {0, 100, 199}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pic->at(0, y), (Rgb{255, 255, 0}));
        EXPECT_EQ(pic->at(199, y), kBackgroundRgb);
        int crossing = 0;
        while (crossing < kSize && pic->at(crossing, y).r > (255 + kBackgroundRgb.r) / 2) ++crossing;
        EXPECT_NEAR(crossing, 40, 2);
    }
}

TEST_F(SoftwareRendererOwnArt, ArtIsRasterisedAgainWhenTheScaleChanges) {
    Sprite narrow = engine->sprites().add({"narrow", "narrow.svg", 10, 10, 10});
    spriteAt(narrow, {0, 0, 0});
    draw();  // 20 pixels per unit: a 20-pixel picture
    camera->orthographicSize = 0.5f;  // 200 pixels per unit
    auto pic = draw();
    ASSERT_TRUE(*pic);
    // Drawn sharp at the new size, the edge at x 94 is a pixel or two wide. The 20-pixel
    // picture stretched tenfold would turn the ten pixels either side of it half-blue.
    EXPECT_EQ(pic->at(91, 100), (Rgb{255, 255, 255}));
    EXPECT_EQ(pic->at(97, 100), kBackgroundRgb);
}

// Smooth art as big as the screen may ask for no more than so many pixels per dp: on a dense
// screen it is rasterised coarser and scaled up smoothly, never in blocks; other art stays sharp.
TEST_F(SoftwareRendererOwnArt, ArtCappedPerDpIsRasterisedCoarserOnADenseScreenAndScaledSmoothly) {
    Sprite soft = engine->sprites().add(
        {.name = "soft", .asset = "narrow.svg", .pixelWidth = 10, .pixelHeight = 10, .pixelsPerUnit = 10, .maxPixelsPerDp = 1});
    Sprite sharp = engine->sprites().add({"sharp", "narrow.svg", 10, 10, 10});
    ObjectHandle a = spriteAt(soft, {0, 0.25f, 0}, {1, 0.5f, 1});
    ObjectHandle b = spriteAt(sharp, {0, -0.25f, 0}, {1, 0.5f, 1});
    camera->orthographicSize = 0.5f;  // 200 pixels per unit: each picture 200 pixels across
    // Four pixels per dp: the soft one becomes a picture of 50 pixels, as at one.
    auto run = [&](float pixelsPerDp) {
        renderer.reset();
        draw();
        renderer->setPixelsPerDp(pixelsPerDp);
        return draw();
    };
    {
        auto pic = run(1);
        ASSERT_TRUE(*pic);
        // At one pixel per dp nothing is capped: both edges at x 94 are sharp.
        for (int y : {50, 150}) {
            EXPECT_EQ(pic->at(92, y), (Rgb{255, 255, 255}));
            EXPECT_EQ(pic->at(96, y), kBackgroundRgb);
        }
    }
    auto pic = run(4);
    ASSERT_TRUE(*pic);
    EXPECT_EQ(pic->at(92, 150), (Rgb{255, 255, 255})) << "art that asks for nothing stays sharp";
    EXPECT_EQ(pic->at(96, 150), kBackgroundRgb);
    // A quarter of the pixels, scaled up smoothly: the edge is a ramp over a few pixels, each
    // between its neighbours, where blocks of four would show one shade between white and blue.
    std::vector<int> red;
    for (int x = 84; x <= 104; ++x) red.push_back(pic->at(x, 50).r);
    EXPECT_EQ(red.front(), 255);
    EXPECT_EQ(red.back(), kBackgroundRgb.r);
    std::set<int> between;
    for (size_t i = 1; i < red.size(); ++i) {
        EXPECT_LE(red[i], red[i - 1]) << "x " << 84 + i;
        if (red[i] < 250 && red[i] > kBackgroundRgb.r + 5) between.insert(red[i]);
    }
    EXPECT_GE(between.size(), 3u);
    (void)a;
    (void)b;
}

// A picture's sides are rounded up to whole pixels and the art keeps its shape, so art that
// fills its box leaves a last row or column part-covered: drawn so, its edge would show the
// screen through it as a faint line. Art in the middle of the screen stays clear at its rims.
TEST_F(SoftwareRendererOwnArt, ArtThatFillsItsBoxIsSolidToItsLastPixel) {
    Sprite full = engine->sprites().add({"full", "full.svg", 10, 7, 9.4f});
    Sprite left = engine->sprites().add({"left", "left_half.svg", 10, 10, 9.4f});
    // 21.28 x 14.89 pixels: a picture of 22 x 15 whose art is 21.43 x 15.
    spriteAt(full, {0, 0, 0});
    spriteAt(left, {-3, 0, 0});
    auto pic = draw();
    ASSERT_TRUE(*pic);
    int columns = 0;
    for (int x = 80; x < 120; ++x) {
        if (pic->at(x, 100) == kBackgroundRgb) continue;
        ++columns;
        EXPECT_EQ(pic->at(x, 100), (Rgb{255, 255, 255})) << "x " << x;
    }
    EXPECT_EQ(columns, 22);
    // Art that leaves its box clear in places keeps its clear rim.
    EXPECT_EQ(pic->at(50, 100), kBackgroundRgb);
}

TEST_F(SoftwareRendererOwnArt, MissingOrBrokenArtIsAPlainShapeNamedOnce) {
    struct Case {
        const char* name;
        const char* asset;
        bool round;
        bool cornerCovered;
        bool warns;
    };
    const Case cases[] = {
        {"missing", "missing.svg", false, true, true},
        {"broken", "broken.svg", false, true, true},
        {"plainBox", "", false, true, false},
        {"plainDisc", "", true, false, false},
    };
    const Rgb red{255, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite s = engine->sprites().add({c.name, c.asset, 10, 10, 10, c.round});
        ObjectHandle h = spriteAt(s, {0, 0, 0}, {4, 4, 1}, 0, {1, 0, 0, 1});  // 80 pixels across
        ::testing::internal::CaptureStderr();
        std::unique_ptr<Picture> pic;
        for (int i = 0; i < 3; ++i) pic = draw();
        std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(*pic);
        EXPECT_EQ(pic->at(100, 100), red);
        EXPECT_TRUE(near(pic->at(100, 62), red, 8)) << pic->at(100, 62);  // near the middle of an edge
        EXPECT_EQ(pic->at(63, 63) == red, c.cornerCovered);
        EXPECT_EQ(pic->at(100, 58), kBackgroundRgb);  // just outside
        std::string quoted = "'";
        quoted.append(c.name).push_back('\'');
        size_t mentions = 0;
        for (size_t at = err.find(quoted); at != std::string::npos; at = err.find(quoted, at + 1)) ++mentions;
        EXPECT_EQ(mentions, c.warns ? 1u : 0u) << err;
        engine->destroy(h);
    }
}

// Our own 1:1 copies draw on every screen of 32-bit pixels a software renderer meets, the
// desktop's (RGB888) and the browser canvas's red-first order (BGR888) among them, and come out
// as SDL's own copy of the same texture does.
TEST(Blitter, CopiesItselfOntoEveryScreenOrderAsSdlDoes) {
    SdlContext sdl;
    constexpr int kW = 23, kH = 9;
    SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(art, nullptr);
    // Clear, opaque and every alpha between, in colours whose channels all differ.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Uint32 a = x < 3 ? 0 : x > 18 ? 255 : Uint32(x * 13 + y * 7) & 0xFF;
            static_cast<Uint32*>(art->pixels)[y * art->pitch / 4 + x] =
                (a << 24) | (Uint32(200 - y * 9) << 16) | (Uint32(30 + x * 5) << 8) | Uint32(90 + x * y);
        }
    for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        // One screen drawn by our copy, one by SDL's.
        SDL_Surface* screens[2];
        for (bool ours : {true, false}) {
            SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, format);
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
            {
                Blitter b(r, true, screen, nullptr);
                EXPECT_TRUE(b.screenTakesPixels());
                SDL_Texture* t = b.upload(art);
                b.clear({0.3f, 0.6f, 0.1f, 1});
                const SDL_FRect at{7, 5, kW, kH};
                if (ours) b.copy(t, at, {1, 1, 1, 1}, 0, SDL_FLIP_NONE);
                else SDL_RenderCopyF(r, t, nullptr, &at);
                b.flush();
                SDL_RenderFlush(r);
                b.release(t);
            }
            SDL_DestroyRenderer(r);
            screens[ours ? 0 : 1] = SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(screen);
        }
        // SDL's blitters round a blended pixel up to two levels apart from one another.
        int differing = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const Uint32 p = static_cast<Uint32*>(screens[0]->pixels)[y * screens[0]->pitch / 4 + x];
                const Uint32 q = static_cast<Uint32*>(screens[1]->pixels)[y * screens[1]->pitch / 4 + x];
                for (int shift : {0, 8, 16}) differing += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 2;
            }
        EXPECT_EQ(differing, 0);
        for (SDL_Surface* s : screens) SDL_FreeSurface(s);
    }
    SDL_FreeSurface(art);
}

// Frames built by hand from the game's art, drawn through the renderer's own calls.
class SoftwareFrames : public SoftwareRenderer {
protected:
    struct Frame {
        Color clear = kBackground;
        Color skyColor{1, 1, 1, 1};
        float skyX = 100;  // 0: no sky
        float balloonX = 60;
        float balloonDegrees = 0;
    };

    SoftwareFrames() {
        sky = engine->sprites().add({"sky", "sky.svg", 1708, 960, 400});
        balloon = engine->sprites().add({"balloon", "balloon_star.svg", 100, 150, 100});
    }

    void drawFrame(SdlRenderer& r, const Frame& f) {
        r.beginFrame(f.clear, 20);
        if (f.skyX != 0) r.drawSprite({sky, f.skyX, 100, 1708 / 20.0f, 960 / 20.0f, 0, f.skyColor});
        r.drawSprite({balloon, f.balloonX, 120, 20, 30, f.balloonDegrees, Color{0.96f, 0.26f, 0.27f, 1}});
        r.drawSprite({white, 30, 30, 10, 10, 0, Color{0, 0, 0, 1}});
        r.endFrame();
    }

    std::unique_ptr<Picture> shot(SdlRenderer& r, const std::string& name) {
        EXPECT_TRUE(r.savePng(dir / name));
        return std::make_unique<Picture>(dir / name);
    }

    // The pixels of the last frame of `kept` that differ from the same frame drawn by a canvas
    // that saw no frame before. The backdrop is composed through SDL's renderer, the screen
    // with our own copies: the two round a blended rim a level apart. An old picture is far off.
    template <class Draw>
    int differingFromFresh(SdlRenderer& kept, Draw&& draw) {
        auto fresh = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
        draw(*fresh);
        auto a = shot(kept, "kept.png"), b = shot(*fresh, "fresh.png");
        if (!*a || !*b) return -1;
        int differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) differing += !near(a->at(x, y), b->at(x, y), 2);
        return differing;
    }

    Sprite sky, balloon;
};

// A frame that starts like the one before reuses a picture of that start; whatever changes,
// the frame must come out exactly as a canvas that never saw the frames before draws it.
TEST_F(SoftwareFrames, ReusedBackdropNeverShowsAnOldPicture) {
    const Color pink{1, 0.5f, 0.5f, 1}, black{0, 0, 0, 1};
    const Frame frames[] = {
        {},
        {.balloonX = 70},
        {.balloonX = 80},                                // the balloon stops: it joins the backdrop
        {.skyColor = pink, .balloonX = 90},              // the sky itself changes
        {.skyColor = pink, .balloonX = 100},
        {.skyColor = pink, .balloonX = 110},
        {.clear = black, .skyColor = pink, .balloonX = 110},  // only the clear colour changes
        {.clear = black, .skyColor = pink, .balloonX = 140},
        {.clear = black, .skyX = 60, .balloonX = 150},   // the sky moves
        {.clear = black, .skyX = 60, .balloonX = 160},
        {.clear = black, .skyX = 0, .balloonX = 170},    // no sky at all
        {.clear = black, .skyX = 0, .balloonX = 170},    // a still frame
    };
    // Each row is drawn long enough for what stays put to go into the backdrop (half a
    // second), and checked on its first frame, where the change meets the old backdrop, and
    // on its last.
    constexpr int kHold = 40;
    auto kept = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    for (size_t i = 0; i < std::size(frames); ++i) {
        for (int k = 0; k < kHold; ++k) {
            drawFrame(*kept, frames[i]);
            if (k != 0 && k != kHold - 1) continue;
            SCOPED_TRACE(testing::Message() << "row " << i << ", frame " << k);
            EXPECT_EQ(differingFromFresh(*kept, [&](SdlRenderer& r) { drawFrame(r, frames[i]); }), 0);
        }
    }
}

// Over a still backdrop a frame only puts the sky back where the last one drew: whatever moves
// and however it is drawn (our own copies, a turn, SDL's scaling, a fade, a caption), no frame
// may keep a trace of the one before. Each is checked against a canvas that draws it afresh.
TEST_F(SoftwareFrames, MovingThingsOverTheBackdropLeaveNoTrail) {
    auto kept = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    const Color red{0.96f, 0.26f, 0.27f, 1};
    auto drawMoving = [&](SdlRenderer& r, int k) {
        r.beginFrame(kBackground, 20);
        r.drawSprite({sky, 100, 100, 1708 / 20.0f, 960 / 20.0f, 0, {1, 1, 1, 1}});
        const float t = float(k);
        r.drawSprite({balloon, 20 + t * 3, 120 - t, 20, 30, 0, red});                        // our copy
        r.drawSprite({balloon, 150 - t * 2, 60 + t, 20, 30, float(k % 20) - 10, red});       // turned
        r.drawSprite({balloon, 100, 160 - t, 10 + t * 0.7f, 15 + t, 0, {1, 1, 1, 1}});       // scaled by SDL
        r.drawSprite({white, 60 + t, 40, 12, 12, 0, {0, 0, 0, k % 2 ? 0.5f : 1.0f}});        // fading
        r.drawSprite({balloon, k % 7 == 0 ? -5.0f : 190, 100, 20, 30, 0, red});              // off an edge
        if (fontFiles({}).empty() || k % 3 == 0) return r.endFrame();
        r.drawText({std::to_string(k * 37), 100, 20 + t, 16, {1, 1, 1, 1}});                  // a caption
        r.endFrame();
    };
    for (int k = 0; k < 60; ++k) {
        drawMoving(*kept, k);
        if (k < 30) continue;  // the backdrop is made after half a second
        SCOPED_TRACE(testing::Message() << "frame " << k);
        ASSERT_EQ(differingFromFresh(*kept, [&](SdlRenderer& r) { drawMoving(r, k); }), 0);
    }
}

// The browser's canvas holds its pixels red first: its frames, still backdrop and all, are the
// desktop's.
TEST_F(SoftwareFrames, ACanvasOfTheBrowsersPixelOrderDrawsTheDesktopsFrames) {
    auto desktop = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    auto browser = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize, SDL_PIXELFORMAT_BGR888);
    for (int k = 0; k < 40; ++k) {
        for (SdlRenderer* r : {desktop.get(), browser.get()}) drawFrame(*r, {.balloonX = 20 + float(k) * 3});
        if (k != 0 && k != 39) continue;  // drawn in full, then over the backdrop
        SCOPED_TRACE(testing::Message() << "frame " << k);
        auto a = shot(*desktop, "desktop.png"), b = shot(*browser, "browser.png");
        ASSERT_TRUE(*a && *b);
        int differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) differing += !near(a->at(x, y), b->at(x, y), 1);
        EXPECT_EQ(differing, 0);
    }
}

// A renderer dropped in the middle of a frame (an exception leaving it, say) draws the copies
// still waiting over the backdrop before the backdrop's pixels go.
TEST_F(SoftwareFrames, ARendererDroppedInTheMiddleOfAFrameKeepsItsBackdropUntilTheLastCopy) {
    auto r = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
    const Color red{0.96f, 0.26f, 0.27f, 1};
    for (int k = 0; k <= 40; ++k) {
        r->beginFrame(kBackground, 20);
        r->drawSprite({sky, 100, 100, 1708 / 20.0f, 960 / 20.0f, 0, {1, 1, 1, 1}});
        r->drawSprite({balloon, 20 + float(k), 120, 20, 30, 0, red});
        if (k < 40) r->endFrame();
    }
    r.reset();  // under the address sanitizer, a read of the freed backdrop fails here
}

// A tilted balloon is drawn from a copy turned once; it must look like SDL's own turn, with
// no dark rim from blending the turned copy twice and no shift.
TEST_F(SoftwareFrames, TurnedCopyLooksLikeTheTurnItself) {
    for (float degrees : {7.0f, -10.0f}) {
        SCOPED_TRACE(degrees);
        auto ours = SdlRenderer::createSoftware(engine->sprites(), assetDir, kSize, kSize);
        drawFrame(*ours, {.skyX = 0, .balloonDegrees = degrees});
        auto a = shot(*ours, "ours.png");
        // The same frame straight through SDL: the balloon as our renderer rasterised it,
        // turned by SDL's software renderer onto the cleared screen.
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
        std::ifstream in(std::filesystem::path(SKYPOP_ASSET_DIR) / "balloon_star.svg", std::ios::binary);
        std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
        SDL_Surface* art = IMG_LoadSizedSVG_RW(rw, 20, 30);
        SDL_RWclose(rw);
        ASSERT_NE(art, nullptr);
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, art);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(t, 245, 66, 69);
        SDL_SetRenderDrawColor(r, 51, 102, 153, 255);
        SDL_RenderClear(r);
        const SDL_FRect at{50, 105, 20, 30};
        SDL_RenderCopyExF(r, t, nullptr, &at, -double(degrees), nullptr, SDL_FLIP_NONE);
        SDL_RenderPresent(r);
        ASSERT_EQ(IMG_SavePNG(target, (dir / "sdl.png").c_str()), 0);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(art);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
        Picture b(dir / "sdl.png");
        ASSERT_TRUE(*a && b);
        long total = 0, oursLight = 0, sdlLight = 0;
        for (int y = 95; y < 145; ++y)
            for (int x = 35; x < 85; ++x) {
                const Rgb p = a->at(x, y), q = b.at(x, y);
                total += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
                oursLight += p.r + p.g + p.b;
                sdlLight += q.r + q.g + q.b;
            }
        EXPECT_LT(double(total) / (50 * 50 * 3), 4.0) << "mean difference per channel";
        // A rim blended twice comes out about half a percent darker over this box.
        EXPECT_NEAR(double(oursLight) / double(sdlLight), 1.0, 0.003) << "a rim darker or lighter overall";
    }
}

}  // namespace
}  // namespace sky::test

// Draw cost of N sprites a frame in our software renderer at 540x960, set up like SDL's
// testsprite2 so the two can be compared (draw_vs_testsprite.sh does that): 32x32 pixel
// sprites, alpha blended, each moving one pixel a frame and bouncing off the edges, drawn
// unrotated and unscaled over a cleared screen.
//
// BM_DrawSprites/N      draws into a surface in memory: clear, N copies, flush. No window.
// BM_DrawSpritesWindow/N (only when a display is there, e.g. under xvfb-run) draws with our
//                       window renderer forced to SDL's software driver, events pumped and
//                       the frame presented to the window each time, as testsprite2 does.
//
// Goal: ours within 1.25x of testsprite2's frame time at the same N and window size.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kSpriteSide = 32;  // testsprite2's icon.bmp
// The balloon art, registered square so that at 32 pixels a unit it is rasterised to exactly
// 32x32 texels and drawn without scaling, the same pixel work as testsprite2's icon.
const sky::SpriteInfo kBalloon{"balloon_star", "balloon_star.svg", 100, 100, 100};
constexpr float kPixelsPerUnit = float(kSpriteSide) / 1.0f;  // the sprite is 1x1 unit
const sky::Color kClear{0xA0 / 255.0f, 0xA0 / 255.0f, 0xA0 / 255.0f, 1};

// Sprites that bounce around the screen a pixel a frame, top-left corners in whole pixels.
class Bouncers {
public:
    explicit Bouncers(int n) {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> px(0, kWidth - kSpriteSide - 1), py(0, kHeight - kSpriteSide - 1),
            v(-1, 1);
        items_.resize(size_t(n));
        for (Item& it : items_) {
            it.x = px(rng);
            it.y = py(rng);
            while (it.vx == 0 && it.vy == 0) {
                it.vx = v(rng);
                it.vy = v(rng);
            }
        }
    }

    void step() {
        for (Item& it : items_) {
            it.x += it.vx;
            if (it.x < 0 || it.x >= kWidth - kSpriteSide) {
                it.vx = -it.vx;
                it.x += it.vx;
            }
            it.y += it.vy;
            if (it.y < 0 || it.y >= kHeight - kSpriteSide) {
                it.vy = -it.vy;
                it.y += it.vy;
            }
        }
    }

    void draw(sky::Renderer& r, sky::Sprite sprite) const {
        sky::SpriteDraw d;
        d.sprite = sprite;
        d.width = float(kSpriteSide);
        d.height = float(kSpriteSide);
        for (const Item& it : items_) {
            d.centerX = float(it.x) + float(kSpriteSide) * 0.5f;
            d.centerY = float(it.y) + float(kSpriteSide) * 0.5f;
            r.drawSprite(d);
        }
    }

private:
    struct Item {
        int x = 0, y = 0, vx = 0, vy = 0;
    };
    std::vector<Item> items_;
};

void frame(sky::Renderer& r, sky::Sprite sprite, Bouncers& b) {
    r.beginFrame(kClear, kPixelsPerUnit);
    b.step();
    b.draw(r, sprite);
    r.endFrame();  // runs SDL's queued drawing; presents when there is a window
}

void counters(benchmark::State& state, int n) {
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    if (n > 0)
        state.counters["ns_per_sprite"] =
            benchmark::Counter(frames * double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawSprites(benchmark::State& state) {
    const int n = int(state.range(0));
    sky::SpriteRegistry registry;
    const sky::Sprite sprite = registry.add(kBalloon);
    auto renderer = sky::SdlRenderer::createSoftware(registry, SKYPOP_ASSET_DIR, kWidth, kHeight);
    renderer->rasteriseAll(kPixelsPerUnit);
    Bouncers bouncers(n);
    for (int i = 0; i < 30; ++i) frame(*renderer, sprite, bouncers);
    for (auto _ : state) frame(*renderer, sprite, bouncers);
    counters(state, n);
}
BENCHMARK(BM_DrawSprites)->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A shown window, drawn by SDL's software renderer, like testsprite2 --renderer software.
struct Window {
    sky::SdlContext video{SDL_INIT_VIDEO};
    SDL_Window* window = nullptr;
    Window() {
        window = SDL_CreateWindow("draw_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                  SDL_WINDOW_SHOWN);
        if (!window) throw std::runtime_error(SDL_GetError());
    }
    ~Window() { SDL_DestroyWindow(window); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

void pump() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
}

void BM_DrawSpritesWindow(benchmark::State& state) {
    const int n = int(state.range(0));
    sky::SpriteRegistry registry;
    const sky::Sprite sprite = registry.add(kBalloon);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    Window w;
    auto renderer = sky::SdlRenderer::createForWindow(w.window, registry, SKYPOP_ASSET_DIR, false);
    const sky::ScreenSize size = renderer->drawableSize();
    if (size.width != kWidth || size.height != kHeight) {
        state.SkipWithError("the window is not 540x960");
        return;
    }
    renderer->rasteriseAll(kPixelsPerUnit);
    Bouncers bouncers(n);
    for (int i = 0; i < 30; ++i) {
        pump();
        frame(*renderer, sprite, bouncers);
    }
    for (auto _ : state) {
        pump();
        frame(*renderer, sprite, bouncers);
    }
    counters(state, n);
}

bool haveDisplay() {
    try {
        sky::SdlContext video(SDL_INIT_VIDEO);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Sprites of %dx%d pixels, alpha blended, moving; screen %dx%d; SDL software renderer.\n", kSpriteSide,
                kSpriteSide, kWidth, kHeight);
    std::printf("BM_DrawSprites/N: into a surface, no window (clear + N copies).\n");
    if (haveDisplay()) {
        std::printf("BM_DrawSpritesWindow/N: into a shown window, events pumped and each frame presented.\n");
        benchmark::RegisterBenchmark("BM_DrawSpritesWindow", BM_DrawSpritesWindow)
            ->Arg(0)
            ->Arg(100)
            ->Arg(1000)
            ->Arg(5000)
            ->Unit(benchmark::kMillisecond);
    } else {
        std::printf("BM_DrawSpritesWindow/N: skipped, no display (run under xvfb-run to get it).\n");
    }
    std::printf("Goal: ours within 1.25x of testsprite2's ms/frame at the same N (bench/draw_vs_testsprite.sh).\n\n");
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

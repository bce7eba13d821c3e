// Draw cost of N sprites a frame in our software renderer at 540x960, set up like SDL's
// testsprite2 so that the two can be compared (draw_vs_testsprite.sh does that): sprites 32
// pixels wide, alpha blended, each moving one pixel a frame and bouncing off the edges,
// unrotated, over a cleared screen. Every variant draws the balloon art.
//
// BM_DrawSprites/N         the comparison: 32x32 on screen, untinted, like testsprite2's
//                          icon. Into a surface in memory: clear, N draws, flush; no window.
// BM_DrawSpritesWindow/N   the same into a shown window with SDL's software driver, events
//                          pumped and every frame presented, as testsprite2 does. Only when
//                          there is a real display (e.g. under xvfb-run).
// BM_DrawBalloonShape/N    the balloon at its own shape, 32x48, drawn at the size it was
//                          rasterised (no stretching), untinted. 1.5x the pixels of 32x32.
// BM_DrawBalloonTinted/N   as above with a colour tint, as the game draws its balloons.
// BM_SdlDirect/N           reference, not our renderer: plain SDL calls on the same kind of
//                          canvas, the balloon pre-scaled once into a 32x32 ARGB8888 texture
//                          (what testsprite2 draws), N SDL_RenderCopy a frame.
//
// Goal: ours within 1.1x of testsprite2's frame time at the same N and window size.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kSide = 32;  // testsprite2's icon.bmp is 32x32
constexpr float kPixelsPerUnit = 32;
const sky::Color kClear{0xA0 / 255.0f, 0xA0 / 255.0f, 0xA0 / 255.0f, 1};  // testsprite2's grey
const sky::Color kTint{0.96f, 0.26f, 0.27f, 1};                           // the star balloon's red

// The balloon art registered as a 1x1 unit square (32x32 pixels at 32 a unit), or as the
// game registers it, 1x1.5 units (32x48 pixels).
const sky::SpriteInfo kSquareBalloon{"btn_play", "btn_play.svg", 120, 120, 120};  // square art: drawn unstretched
const sky::SpriteInfo kShapedBalloon{"balloon_star", "balloon_star.svg", 100, 150, 100};

// Sprites that bounce around the screen a pixel a frame, top-left corners in whole pixels.
class Bouncers {
public:
    Bouncers(int n, int w, int h) : w_(w), h_(h) {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> px(0, kWidth - w - 1), py(0, kHeight - h - 1), v(-1, 1);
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
            if (it.x < 0 || it.x >= kWidth - w_) {
                it.vx = -it.vx;
                it.x += it.vx;
            }
            it.y += it.vy;
            if (it.y < 0 || it.y >= kHeight - h_) {
                it.vy = -it.vy;
                it.y += it.vy;
            }
        }
    }

    void draw(sky::Renderer& r, sky::Sprite sprite, sky::Color color) const {
        sky::SpriteDraw d;
        d.sprite = sprite;
        d.width = float(w_);
        d.height = float(h_);
        d.color = color;
        for (const Item& it : items_) {
            d.centerX = float(it.x) + float(w_) * 0.5f;
            d.centerY = float(it.y) + float(h_) * 0.5f;
            r.drawSprite(d);
        }
    }

    template <class F>
    void each(F&& f) const {
        for (const Item& it : items_) f(it.x, it.y);
    }

private:
    struct Item {
        int x = 0, y = 0, vx = 0, vy = 0;
    };
    int w_, h_;
    std::vector<Item> items_;
};

struct Setup {
    sky::SpriteInfo info;
    int w, h;
    sky::Color color;
};

void frame(sky::Renderer& r, sky::Sprite sprite, Bouncers& b, sky::Color color) {
    r.beginFrame(kClear, kPixelsPerUnit);
    b.step();
    b.draw(r, sprite, color);
    r.endFrame();  // runs SDL's queued drawing; presents when there is a window
}

void counters(benchmark::State& state, int n) {
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    if (n > 0)  // shown as a time: 5.2u is 5.2 microseconds a sprite
        state.counters["per_sprite"] =
            benchmark::Counter(frames * double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runSurface(benchmark::State& state, const Setup& s) {
    const int n = int(state.range(0));
    sky::SpriteRegistry registry;
    const sky::Sprite sprite = registry.add(s.info);
    auto renderer = sky::SdlRenderer::createSoftware(registry, SKYPOP_ASSET_DIR, kWidth, kHeight);
    renderer->rasteriseAll(kPixelsPerUnit);
    Bouncers bouncers(n, s.w, s.h);
    for (int i = 0; i < 30; ++i) frame(*renderer, sprite, bouncers, s.color);
    for (auto _ : state) frame(*renderer, sprite, bouncers, s.color);
    counters(state, n);
}

void BM_DrawSprites(benchmark::State& state) { runSurface(state, {kSquareBalloon, kSide, kSide, sky::Color{}}); }
void BM_DrawBalloonShape(benchmark::State& state) {
    runSurface(state, {kShapedBalloon, kSide, kSide * 3 / 2, sky::Color{}});
}
void BM_DrawBalloonTinted(benchmark::State& state) { runSurface(state, {kShapedBalloon, kSide, kSide * 3 / 2, kTint}); }

// A shown window of the bench's size.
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
    const sky::Sprite sprite = registry.add(kSquareBalloon);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");  // what testsprite2 --renderer software asks for
    Window w;
    auto renderer = sky::SdlRenderer::createForWindow(w.window, registry, SKYPOP_ASSET_DIR, false);
    const sky::ScreenSize size = renderer->drawableSize();
    if (size.width != kWidth || size.height != kHeight) {
        state.SkipWithError("the window did not get 540x960");
        return;
    }
    renderer->rasteriseAll(kPixelsPerUnit);
    Bouncers bouncers(n, kSide, kSide);
    for (int i = 0; i < 30; ++i) {
        pump();
        frame(*renderer, sprite, bouncers, sky::Color{});
    }
    for (auto _ : state) {
        pump();
        frame(*renderer, sprite, bouncers, sky::Color{});
    }
    counters(state, n);
}

// The balloon art as a 32x32 ARGB8888 surface with alpha, made once; null when it can't be.
SDL_Surface* balloonArgb32() {
    std::ifstream in(std::string(SKYPOP_ASSET_DIR) + "/balloon_star.svg", std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (svg.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* art = rw ? IMG_LoadSizedSVG_RW(rw, kSide, kSide * 3 / 2) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!art) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(art, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(art);
    if (!argb) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(argb, nullptr, out, nullptr);
    }
    SDL_FreeSurface(argb);
    return out;
}

void BM_SdlDirect(benchmark::State& state) {
    const int n = int(state.range(0));
    sky::SdlContext context;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
    SDL_Surface* art = balloonArgb32();
    SDL_Texture* t = (r && art) ? SDL_CreateTextureFromSurface(r, art) : nullptr;
    if (!t) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        Bouncers bouncers(n, kSide, kSide);
        auto one = [&] {
            SDL_SetRenderDrawColor(r, 0xA0, 0xA0, 0xA0, 0xFF);
            SDL_RenderClear(r);
            bouncers.step();
            bouncers.each([&](int x, int y) {
                const SDL_Rect dst{x, y, kSide, kSide};
                SDL_RenderCopy(r, t, nullptr, &dst);
            });
            SDL_RenderPresent(r);
        };
        for (int i = 0; i < 30; ++i) one();
        for (auto _ : state) one();
        counters(state, n);
    }
    if (t) SDL_DestroyTexture(t);
    if (art) SDL_FreeSurface(art);
    if (r) SDL_DestroyRenderer(r);
    if (canvas) SDL_FreeSurface(canvas);
}

// True when SDL finds a real display, not its off-screen stand-in.
bool haveDisplay() {
    try {
        sky::SdlContext video(SDL_INIT_VIDEO);
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The console table, then one line a run in plain units: ms a frame, ns a sprite, frames a
// second (medians when the runs are repeated).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!single && !median) continue;
            const double ms = r.GetAdjustedRealTime() * unitToMs(r.time_unit);
            const std::string name = r.run_name.function_name;
            const std::string args = r.run_name.args;
            lines_.push_back({name, std::atoi(args.c_str()), ms});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (lines_.empty()) return;
        std::printf("\nns/sprite is the frame time over N, the clear of the screen included.\n");
        std::printf("%-24s %6s %10s %11s %9s\n", "variant", "N", "ms/frame", "ns/sprite", "fps");
        for (const Line& l : lines_)
            std::printf("%-24s %6d %10.3f %11.0f %9.1f\n", l.name.c_str(), l.n, l.ms,
                        l.n > 0 ? l.ms * 1e6 / l.n : 0.0, l.ms > 0 ? 1000.0 / l.ms : 0.0);
        std::printf("Goal: ours within 1.1x of testsprite2's ms/frame at the same N (see draw_vs_testsprite.sh).\n");
        std::fflush(stdout);
    }

private:
    struct Line {
        std::string name;
        int n;
        double ms;
    };
    static double unitToMs(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1;
            case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
    std::vector<Line> lines_;
};

// N = 0 is a frame without sprites: the clear and, in a window, events and the present.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_DrawSprites)->Apply(sizes);
BENCHMARK(BM_DrawBalloonShape)->Apply(sizes);
BENCHMARK(BM_DrawBalloonTinted)->Apply(sizes);
BENCHMARK(BM_SdlDirect)->Apply(sizes);

int main(int argc, char** argv) {
    std::printf("Balloon sprites 32 pixels wide, alpha blended, moving a pixel a frame; screen %dx%d; "
                "SDL's software renderer.\n",
                kWidth, kHeight);
    std::printf("BM_DrawSprites/N: ours, 32x32, into a surface (clear + N draws), no window.\n");
    if (haveDisplay()) {
        std::printf("BM_DrawSpritesWindow/N: ours, 32x32, into a shown window, events pumped, each frame "
                    "presented.\n");
        benchmark::RegisterBenchmark("BM_DrawSpritesWindow", BM_DrawSpritesWindow)->Apply(sizes);
    } else {
        std::printf("BM_DrawSpritesWindow/N: skipped, no display (run under xvfb-run to get it).\n");
    }
    std::printf("BM_DrawBalloonShape/N, BM_DrawBalloonTinted/N: ours, 32x48 at the art's own shape, "
                "untinted / tinted.\n");
    std::printf("BM_SdlDirect/N: plain SDL reference, a 32x32 ARGB8888 texture, into a surface.\n");
    std::printf("Goal: ours within 1.1x of testsprite2's ms/frame at the same N (bench/draw_vs_testsprite.sh).\n\n");
    std::fflush(stdout);
    // Another --benchmark_format keeps the library's own reporter.
    bool plainConsole = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format", 18) == 0 && std::strcmp(argv[i], "--benchmark_format=console") != 0)
            plainConsole = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (plainConsole) {
        SummaryReporter summary;
        benchmark::RunSpecifiedBenchmarks(&summary);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

// Software drawing of the real play scene beside the memory-bandwidth floor, at a phone's
// 540x960 and 1080x1920.
//
// The play scene is played headless for some seconds (the how-to-play card tapped, then a tap
// every 0.7 s across the field for the first half), and the next 120 frames it asks to draw
// are recorded: sky,
// clouds, hills, a dozen or more balloons, pops and points, the score and lives. The benchmark
// draws those frames one after another, in a loop, through our software renderer into a
// surface of the screen's size, as the headless canvas and a GPU-less window do.
//
// BM_PlayScene/H            ms to draw one recorded frame at (H/16*9)xH.
// BM_FullScreenCopy/H       one opaque full-screen copy of the same size through SDL's software
//                           renderer (a memcpy a row): what any picture of that size costs.
//
// Goal: BM_PlayScene within 2x BM_FullScreenCopy at each size.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "MedianReporter.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlRenderer.h"
#include "scenes/Scenes.h"

namespace {

constexpr double kFps = 60;
constexpr double kPlaySeconds = 14;
constexpr int kRecordedFrames = 120;

sky::ScreenSize screenFor(int height) { return {height * 9 / 16, height}; }

struct Frame {
    sky::Color clear;
    float ppu = 1;
    std::vector<std::variant<sky::SpriteDraw, sky::TextDraw>> draws;
};

// Keeps every frame the engine asks to draw.
class Recorder : public sky::Renderer {
public:
    explicit Recorder(sky::ScreenSize size) : size_(size) {}
    void beginFrame(sky::Color clear, float ppu) override { frames.push_back({clear, ppu, {}}); }
    void drawSprite(const sky::SpriteDraw& d) override { frames.back().draws.emplace_back(d); }
    void drawText(const sky::TextDraw& d) override { frames.back().draws.emplace_back(d); }
    void endFrame() override {}
    sky::ScreenSize drawableSize() const override { return size_; }
    std::vector<Frame> frames;

private:
    sky::ScreenSize size_;
};

// The recorded frames of a game played at this size, and the engine whose sprites they draw.
struct Recording {
    std::filesystem::path dir;
    std::unique_ptr<sky::Engine> engine;
    std::vector<Frame> frames;
    size_t sprites = 0;
};

std::map<int, Recording>& recordings() {
    static std::map<int, Recording> made;
    return made;
}

const Recording& recording(int height) {
    auto [it, fresh] = recordings().try_emplace(height);
    Recording& r = it->second;
    if (!fresh) return r;
    const sky::ScreenSize size = screenFor(height);
    r.dir = std::filesystem::temp_directory_path() / ("skypop-play-draw-" + std::to_string(std::random_device{}()));
    r.engine = std::make_unique<sky::Engine>(sky::EngineOptions{r.dir, 3, size}, sky::headlessServices(r.dir));
    sky::registerGame(*r.engine);
    r.engine->loadSceneNow("Main");
    Recorder recorder(size);
    r.engine->setRenderer(&recorder);
    const float w = float(size.width), h = float(size.height);
    const sky::Vec2 taps[] = {{0.3f, 0.25f}, {0.55f, 0.4f}, {0.75f, 0.55f}, {0.45f, 0.15f}, {0.2f, 0.45f}, {0.65f, 0.3f}};
    const int frames = int(kPlaySeconds * kFps);
    const int every = int(0.7 * kFps);
    for (int f = 0; f < frames + kRecordedFrames; ++f) {
        // Taps for the first seconds only, so that by the recording a dozen balloons are up.
        if (f == 30 || (f > 30 && f < frames / 2 && f % every == 0)) {
            const sky::Vec2 p = f == 30 ? sky::Vec2{0.5f, 0.5f} : taps[(f / every) % 6];
            r.engine->pointerDown(0, {p.x * w, p.y * h});
            r.engine->frame(1 / kFps);
            r.engine->pointerUp(0, {p.x * w, p.y * h});
            ++f;
        }
        if (f == frames) recorder.frames.clear();
        r.engine->frame(1 / kFps);
    }
    r.engine->setRenderer(nullptr);
    r.frames = std::move(recorder.frames);
    for (const Frame& fr : r.frames) r.sprites += fr.draws.size();
    return r;
}

void BM_PlayScene(benchmark::State& state) {
    const int height = int(state.range(0));
    const Recording& rec = recording(height);
    if (rec.frames.empty()) {
        state.SkipWithError("the play scene drew nothing");
        return;
    }
    const sky::ScreenSize size = screenFor(height);
    auto canvas = sky::SdlRenderer::createSoftware(rec.engine->sprites(), SKYPOP_ASSET_DIR, size.width, size.height);
    canvas->rasteriseAll(rec.frames.front().ppu);
    size_t next = 0;
    auto one = [&] {
        const Frame& f = rec.frames[next];
        next = (next + 1) % rec.frames.size();
        canvas->beginFrame(f.clear, f.ppu);
        for (const auto& d : f.draws) {
            if (const auto* s = std::get_if<sky::SpriteDraw>(&d)) canvas->drawSprite(*s);
            else canvas->drawText(std::get<sky::TextDraw>(d));
        }
        canvas->endFrame();
    };
    for (size_t i = 0; i < rec.frames.size(); ++i) one();  // every texture made before timing
    for (auto _ : state) one();
    state.counters["draws"] = double(rec.sprites) / double(rec.frames.size());
}

void BM_FullScreenCopy(benchmark::State& state) {
    const sky::ScreenSize size = screenFor(int(state.range(0)));
    sky::SdlContext context;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* t = (r && picture) ? SDL_CreateTextureFromSurface(r, picture) : nullptr;
    if (!t) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        for (auto _ : state) {
            SDL_RenderCopy(r, t, nullptr, nullptr);
            SDL_RenderPresent(r);  // runs the queued copy
        }
    }
    if (t) SDL_DestroyTexture(t);
    if (r) SDL_DestroyRenderer(r);
    if (picture) SDL_FreeSurface(picture);
    if (target) SDL_FreeSurface(target);
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime(); }

// Each size's play-scene time over its copy's, and the goal's verdict.
class RatioReporter : public MedianReporter {
    static constexpr double kGoal = 2;

    double figure(const Run& r) const override { return r.GetAdjustedRealTime(); }
    void summary(const Figures& f) const override {
        std::printf("\n%-10s %14s %14s %8s\n", "screen", "play ms", "copy ms", "ratio");
        bool met = true, measured = false;
        std::string ratios;
        for (int height : {960, 1920}) {
            const double r = ratio(f, "BM_PlayScene", "BM_FullScreenCopy", height);
            std::printf("%4dx%-5d %14.3f %14.3f %7.2fx\n", screenFor(height).width, height, at(f, "BM_PlayScene", height),
                        at(f, "BM_FullScreenCopy", height), r);
            if (r > 0) measured = true;
            if (r <= 0 || r > kGoal) met = false;
            char one[32];
            std::snprintf(one, sizeof one, "%.2fx, ", r);
            ratios += one;
        }
        std::printf("Goal: the play scene within %.0fx the full-screen copy at each size: %s%s\n", kGoal,
                    ratios.c_str(), !measured ? "not measured" : met ? "met" : "MISSED");
    }
};

}  // namespace

BENCHMARK(BM_PlayScene)->Apply(sizes);
BENCHMARK(BM_FullScreenCopy)->Apply(sizes);

int main(int argc, char** argv) {
    const int status = RatioReporter().run(argc, argv);
    for (auto& [height, r] : recordings()) {
        r.engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(r.dir, ec);
    }
    return status;
}

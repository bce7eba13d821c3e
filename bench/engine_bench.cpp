// Per-frame cost of the engine running the play scene headless, without drawing, with N live
// balloons moving; and heap allocations per frame once the scene is in steady state.
//
// BM_PlaySceneFrame/N   the engine's frame with N balloons rising.
// BM_PlainLoopFloor/N   the floor: the same frame work written as one plain loop over balloons
//                       kept as structs in one array (two back-out tweens and one linear tween
//                       stepped, then the box of the turned sprite tested against the view).
//
// Goal: the engine's time per balloon within 3x the floor's at 10,000 balloons.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <vector>

#include "MedianReporter.h"
#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/render/Camera.h"
#include "scenes/Scenes.h"

namespace {
std::atomic<long> allocations{0};
}

// Counting every allocation means replacing the global operators; GCC takes the malloc/free
// pair inside them for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_PlaySceneFrame(benchmark::State& state) {
    using namespace sky;
    const int n = int(state.range(0));
    auto dir = std::filesystem::temp_directory_path() / "skypop-bench";
    Engine e(EngineOptions{dir, 1, {540, 960}}, headlessServices(dir));
    registerGame(e);
    e.loadSceneNow("Main");
    // No new spawns, and a view so tall that no balloon leaves it: every balloon keeps moving.
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Over;
    e.setTimeScale(1);
    e.mainCamera()->orthographicSize = 1e6f;
    BalloonSpawner* spawner = BalloonSpawner::find(e);
    for (int i = 0; i < n; ++i) {
        ObjectHandle tpl = spawner->balloon[size_t(i) % spawner->balloon.size()];
        e.instantiate(tpl, {e.random().range(-3.0f, 3.0f), e.random().range(-1000.0f, 1000.0f), 0});
    }
    e.flushStarts();
    for (int i = 0; i < 600; ++i) e.frame(1.0 / 60);  // every balloon through several steps

    long before = allocations.load();
    long frames = 0;
    for (auto _ : state) {
        e.frame(1.0 / 60);
        ++frames;
    }
    long allocs = allocations.load() - before;
    state.counters["ns_per_balloon"] =
        benchmark::Counter(double(n) * double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    e.applicationQuit();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlaySceneFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

namespace {

// One tween of one number, as the engine's tweens step theirs: elapsed game time over a
// duration, eased, and started again towards a new target when it ends.
struct FloorTween {
    float from = 0, to = 0, elapsed = 0, duration = 1;
    float step(float dt, bool outBack) {
        elapsed += dt;
        float t = std::min(1.0f, elapsed / duration);
        float k = outBack ? sky::applyEase(sky::Ease::OutBack, t) : t;
        float v = from + (to - from) * k;
        if (elapsed >= duration) {
            float span = to - from;
            from = to;
            to = to - span;  // back the other way, as the zig-zag goes
            elapsed = 0;
        }
        return v;
    }
};

struct FloorBalloon {
    FloorTween x, y, angle;
    float px = 0, py = 0, degrees = 0;
    float halfW = 0.5f, halfH = 0.75f;
    bool seen = false;
};

}  // namespace

static void BM_PlainLoopFloor(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<FloorBalloon> balloons(n);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> across(-3, 3), up(-1000, 1000), pace(1, 3);
    for (FloorBalloon& b : balloons) {
        float x = across(rng), y = up(rng), seconds = pace(rng);
        b.x = {x, x + 1, 0, seconds};
        b.y = {y, y + 1, 0, seconds};
        b.angle = {0, 10, 0, seconds * 0.5f};
    }
    const sky::Bounds view{-1e6f, -1e6f, 1e6f, 1e6f};
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (FloorBalloon& b : balloons) {
            b.px = b.x.step(dt, true);
            b.py = b.y.step(dt, true);
            b.degrees = b.angle.step(dt, false);
            float c = std::fabs(std::cos(b.degrees * sky::kDegToRad)), s = std::fabs(std::sin(b.degrees * sky::kDegToRad));
            float ex = c * b.halfW + s * b.halfH, ey = s * b.halfW + c * b.halfH;
            b.seen = sky::Bounds{b.px - ex, b.py - ey, b.px + ex, b.py + ey}.overlaps(view);
        }
        benchmark::DoNotOptimize(balloons.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_balloon"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

namespace {

// The engine's time per balloon over the floor's at each count, and the goal's verdict.
class RatioReporter : public MedianReporter {
    static constexpr int kGoalBalloons = 10000;
    static constexpr double kGoal = 3;

    double figure(const Run& r) const override {
        auto it = r.counters.find("ns_per_balloon");
        return it == r.counters.end() ? 0 : it->second * 1e9;  // an inverted rate is in seconds
    }
    void summary(const Figures& f) const override {
        std::printf("\n%-9s %14s %14s %8s\n", "balloons", "engine ns", "floor ns", "ratio");
        for (int n : {100, 1000, 10000})
            if (at(f, "BM_PlaySceneFrame", n) > 0 || at(f, "BM_PlainLoopFloor", n) > 0)
                std::printf("%-9d %14.2f %14.2f %7.2fx\n", n, at(f, "BM_PlaySceneFrame", n), at(f, "BM_PlainLoopFloor", n),
                            ratio(f, "BM_PlaySceneFrame", "BM_PlainLoopFloor", n));
        const double r = ratio(f, "BM_PlaySceneFrame", "BM_PlainLoopFloor", kGoalBalloons);
        if (r > 0)
            std::printf("Goal: the engine within %.0fx the floor per balloon at %d balloons: %.2fx, %s\n", kGoal,
                        kGoalBalloons, r, r <= kGoal ? "met" : "MISSED");
    }
};

}  // namespace

int main(int argc, char** argv) { return RatioReporter().run(argc, argv); }

// Per-frame cost of the engine running the play scene headless, without drawing, with N live
// balloons moving; and heap allocations per frame once the scene is in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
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
    Engine e(EngineOptions{dir, 1, {540, 960}});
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

BENCHMARK_MAIN();

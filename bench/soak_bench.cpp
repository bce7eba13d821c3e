// Soak: two hours of game time headless, every balloon tapped the first frame it is in view and
// clear of the bottom buttons, memory taken at 2 minutes and at 2 hours. Whatever the game keeps per pop, per spawn or per
// stored record shows up as growth between the two. Goal: under 1 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/HeadlessRunner.h"
#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/storage/Settings.h"
#include "scenes/Scenes.h"

namespace {

constexpr int kFps = 60;
constexpr long kWarmFrames = 2L * 60 * kFps;    // 2 minutes
constexpr long kSoakFrames = 2L * 3600 * kFps;  // 2 hours
constexpr double kGoalBytes = 1024.0 * 1024.0;
constexpr float kButtonBand = 0.25f;  // the bottom quarter of the screen holds the buttons

double residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// What the program holds on the heap right now, without the allocator's free lists.
double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

}  // namespace

static void BM_TwoHoursOfPopping(benchmark::State& state) {
    using namespace sky;
    const auto dir = std::filesystem::temp_directory_path() / ("skypop-soak-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    for (auto _ : state) {
        Engine e(EngineOptions{dir, 1, {540, 960}}, headlessServices(dir));
        registerGame(e);
        e.loadSceneNow("Main");
        std::vector<Vec2> down;  // released one frame after their press, as a finger would
        double rss2min = 0, heap2min = 0;
        long pops = 0;
        long replayTaps = 0;
        for (long f = 1; f <= kSoakFrames; ++f) {
            for (size_t i = 0; i < down.size(); ++i) e.pointerUp(int(i), down[i]);
            down.clear();
            // Every balloon in view and the how-to-play card; resume when a tap near the top landed
            // on the pause button, play again when a game is over. The two hours are spent
            // playing (and reloading the play scene), not on a still panel.
            std::vector<ObjectHandle> targets = e.findAllWithTag("balloon");
            if (ObjectHandle card = e.findWithTag("HTP")) targets.push_back(card);
            if (ObjectHandle resume = e.find("ResumeButton")) targets.push_back(resume);
            if (BalloonSpawner::currentState == BalloonSpawner::GameStates::Over) {
                if (ObjectHandle again = e.find("PlayAgainButton")) {
                    targets.push_back(again);
                    ++replayTaps;
                }
            }
            for (ObjectHandle h : targets) {
                Vec2 p;
                if (!screenPointInView(e, h, p)) continue;
                // A balloon is tapped once it has risen clear of the pause and music buttons.
                if (p.y < kButtonBand * float(e.screen().height) && e.object(h)->tag == "balloon") continue;
                e.pointerDown(int(down.size()), p);
                down.push_back(p);
            }
            pops += long(down.size());
            e.frame(1.0 / kFps);
            if (f == kWarmFrames) {
                rss2min = residentBytes();
                heap2min = heapBytes();
            }
        }
        const BalloonSpawner* spawner = BalloonSpawner::find(e);
        state.counters["rss_2min_MB"] = rss2min / kGoalBytes;
        state.counters["rss_2h_MB"] = residentBytes() / kGoalBytes;
        state.counters["rss_growth_KB"] = (residentBytes() - rss2min) / 1024.0;
        state.counters["heap_growth_KB"] = (heapBytes() - heap2min) / 1024.0;
        state.counters["taps"] = double(pops);
        state.counters["replay_taps"] = double(replayTaps);
        state.counters["score"] = spawner ? spawner->score : -1;
        state.counters["stored_best"] = e.settings().getInt("MaxScore");
        state.counters["playing"] = BalloonSpawner::currentState == BalloonSpawner::GameStates::Playing;
        if (residentBytes() - rss2min >= kGoalBytes) state.SkipWithError("memory grew by 1 MB or more");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TwoHoursOfPopping)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

#pragma once
// A fresh Engine per test: temporary data folder, fixed seed, silent audio, game statics reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "game/GrownUpGate.h"
#include "game/SharePopupScript.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "support/KeptLines.h"

namespace sky {

// The statics that the grown-up gate and the share popup keep to themselves, as a new process
// has them.
struct GameStaticsTestAccess {
    static void reset() {
        GrownUpGate::beforeLinks = true;
        GrownUpGate::passed_ = {};
        GrownUpGate::opening_ = false;
        SharePopupScript::gameUrl.clear();
        SharePopupScript::pending_ = {};
        SharePopupScript::opening_ = false;
    }
};

}  // namespace sky

namespace sky::test {

inline std::filesystem::path makeTempDir() {
    static std::mt19937_64 rng{std::random_device{}()};
    auto dir = std::filesystem::temp_directory_path() / ("skypop-test-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void resetGameStatics() {
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
    BalloonSpawner::isChallangeMode = false;
    GameManager::isChallengeMode = false;
    GameManager::isLevel1 = false;
    GameManager::isLevel2 = false;
    GameManager::startSpeed = 0.5f;
    GameManager::startInterval = 1.0f;
    GameStaticsTestAccess::reset();
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : dir(makeTempDir()) {
        resetGameStatics();
        restart();
    }
    ~EngineTest() override {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        resetGameStatics();
    }
    // Restarts the engine on the same data folder, as a new process would, with the headless
    // services, or with the ad network or the sharing given in their place.
    void restart(ScreenSize screen = {1000, 1000}, std::unique_ptr<AdNetwork> network = {},
                 std::unique_ptr<Sharing> sharing = {}) {
        engine.reset();
        EngineServices services = headlessServices(dir);
        if (network) services.adNetwork = std::move(network);
        if (sharing) services.sharing = std::move(sharing);
        engine = std::make_unique<Engine>(EngineOptions{dir, 7, screen}, std::move(services));
        kept.emplace(engine->log());
    }
    // What the engine logged since it was made.
    std::vector<std::string> logLines() const { return kept->lines(); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine->frame(dt);
    }
    // Runs frames until game time has advanced by `seconds` (at the current time scale). A clock
    // that stands still (a game paused, an ad over it) is run ten times that many frames' worth
    // of real time, then given up on: a million frames of it made a test of a minute.
    void runFor(double seconds, double dt = 1.0 / 60) {
        const double until = engine->clock().time + seconds - 1e-9;
        const double most = 10 * seconds / dt + 10;
        for (int n = 0; engine->clock().time < until && n < most; ++n) engine->frame(dt);
    }
    // Press and release at a world point, one frame each.
    void tapWorld(Vec3 w);

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    std::optional<KeptLines> kept;
};

}  // namespace sky::test

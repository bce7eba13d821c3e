#pragma once
// The one start-up every program shares, the desktop window, the page and the headless runner
// alike: the game's components and scenes, the decoders it draws and shows pictures with, and
// every value of the configuration put where the game reads it. A program adds only what is
// its own: its services (app/Platforms.h), its logs and analytics, its loop.
#include <nlohmann/json.hpp>

#include "app/Config.h"

namespace sky {

class Engine;

void configureGame(Engine& e, const Config& config);

// What the game runs with now, read back from where configureGame and the services put it,
// under the configuration file's own keys; of the ad networks' keys, only those of the network
// that runs. The state dump carries it, so a run on any platform shows what it applied.
nlohmann::ordered_json appliedConfiguration(Engine& e);

}  // namespace sky

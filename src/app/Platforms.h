#pragma once
// Each platform's services, in one table: what the engine is handed when it is made, on each
// platform this build can run on. The headless row is headlessServices(), which the tests and
// benchmarks use on their own. A new platform is one more row here, made of the backends
// docs/ARCHITECTURE.md lists under "A new platform".
#include <filesystem>
#include <functional>
#include <memory>

#include "app/Config.h"
#include "platform/Engine.h"

namespace sky {

class FileStore;

enum class Platform {
    Window,    // the desktop's window: links and pictures go to the desktop
    Headless,  // scripts and tests: the ad network keeps step with the frames, links and posts are recorded
    Page,      // the browser: the page's persistent folder, the browser's share sheet (web build only)
};

struct ServiceInputs {
    std::filesystem::path dataDir;
    const Config& config;
    std::shared_ptr<FileStore> fileStore = {};  // where the settings file is kept; empty: the disk
    // The page: how an ad of the web's network holds the game (true) and lets it go (false).
    std::function<void(bool hold)> holdForAd = {};
};

// Throws std::invalid_argument for a platform this build has no backends for.
EngineServices platformServices(Platform platform, const ServiceInputs& in);

}  // namespace sky

#include "app/Platforms.h"

#include <stdexcept>

#include "platform/HeadlessServices.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/SdlSharing.h"
#if defined(__EMSCRIPTEN__)
#include "platform/web/WebSharing.h"
#endif

namespace sky {

namespace {

struct Row {
    Platform platform;
    EngineServices (*make)(const ServiceInputs& in);
};

EngineServices windowServices(const ServiceInputs& in) {
    EngineServices s;
    s.fileStore = in.fileStore;
    s.adNetwork = std::make_unique<SimulatedAdNetwork>(in.config.adNetwork, SimulatedAdNetwork::Pace::WallClock);
    s.urlOpener = createDesktopUrlOpener();
    s.sharing = std::make_unique<DesktopSharing>();
    return s;
}

#if defined(__EMSCRIPTEN__)
EngineServices pageServices(const ServiceInputs& in) {
    EngineServices s;
    s.fileStore = in.fileStore;
    s.adNetwork = std::make_unique<SimulatedAdNetwork>(in.config.adNetwork, SimulatedAdNetwork::Pace::WallClock);
    s.urlOpener = createDesktopUrlOpener();  // window.open, in the tap's frame
    s.sharing = std::make_unique<WebSharing>();
    return s;
}
#endif

constexpr Row kRows[] = {
    {Platform::Window, windowServices},
    {Platform::Headless, [](const ServiceInputs& in) { return headlessServices(in.dataDir, in.config.adNetwork); }},
#if defined(__EMSCRIPTEN__)
    {Platform::Page, pageServices},
#endif
};

}  // namespace

EngineServices platformServices(Platform platform, const ServiceInputs& in) {
    for (const Row& row : kRows)
        if (row.platform == platform) return row.make(in);
    throw std::invalid_argument("This build has no services for that platform");
}

}  // namespace sky

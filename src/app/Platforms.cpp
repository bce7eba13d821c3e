#include "app/Platforms.h"

#include <stdexcept>

#include "platform/HeadlessServices.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/SdlSharing.h"
#if defined(__EMSCRIPTEN__)
#include "platform/web/H5AdNetwork.h"
#include "platform/web/Page.h"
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
    s.pictureLoader = std::make_unique<PictureLoader>(PictureLoader::Pace::OnWorker);  // a window never waits for one
    return s;
}

#if defined(__EMSCRIPTEN__)
EngineServices pageServices(const ServiceInputs& in) {
    EngineServices s;
    s.fileStore = in.fileStore;
    // The web's real network once the publisher gave a client id; the simulation otherwise, and
    // then nothing is loaded from anywhere.
    if (!in.config.webAds.client.empty())
        s.adNetwork = std::make_unique<H5AdNetwork>(in.config.webAdsOptions(), in.holdForAd);
    else s.adNetwork = std::make_unique<SimulatedAdNetwork>(in.config.adNetwork, SimulatedAdNetwork::Pace::WallClock);
    s.urlOpener = createDesktopUrlOpener();  // window.open, in the tap's frame
    s.sharing = std::make_unique<WebSharing>();
    // No thread to decode on: the page's own decoder does it, between frames.
    s.pictureLoader = std::make_unique<PictureLoader>(PictureLoader::Pace::InPage, page::decodePicture);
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

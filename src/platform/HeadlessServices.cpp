/*
 * Makes the ad network, link opener and sharing, leaving fileStore and pictureLoader empty for
 * their defaults.
 */
#include "platform/HeadlessServices.h"

#include "platform/storage/DataFiles.h"

namespace sky {

EngineServices headlessServices(const std::filesystem::path& dataDir, SimulatedAdNetworkOptions ads) {
    EngineServices s;
    // Ad delays count in unscaled frame time, so they pass only while frames run.
    s.adNetwork = std::make_unique<SimulatedAdNetwork>(std::move(ads), SimulatedAdNetwork::Pace::Frames);
    s.urlOpener = std::make_unique<RecordingUrlOpener>();
    s.sharing = std::make_unique<RecordingSharing>(dataDir / dataFiles::kShared);
    return s;
}

}  // namespace sky

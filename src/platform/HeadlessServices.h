#pragma once
// The services of a run without a window: the simulated ad network keeping step with the frames,
// and links and posts recorded rather than handed to the system (pictures under "shared" in the
// data folder). Headless runs, the benchmarks and the tests make their engines with them.
#include <filesystem>

#include "platform/Engine.h"
#include "platform/adnet/SimulatedAdNetwork.h"

namespace sky {

EngineServices headlessServices(const std::filesystem::path& dataDir, SimulatedAdNetworkOptions ads = {});

}  // namespace sky

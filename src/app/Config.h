#pragma once
// Configuration that is not part of the scenes: where the ad service lives and which ad
// network units to ask for. Read from a JSON file given with --config, else from the
// skypop.json shipped beside the art.
#include <filesystem>
#include <string>

namespace sky {

struct Config {
    std::string adServiceBaseUrl;      // empty: no cross-promotion downloads
    std::string appId;                 // our identifier at the ad service
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
};

// Throws UsageError naming the file for unreadable JSON, unknown keys or values of the wrong type.
Config loadConfig(const std::filesystem::path& file);
// The shipped configuration, found without a flag.
std::filesystem::path defaultConfigFile();
void setConfig(const Config& c);
const Config& config();

}  // namespace sky

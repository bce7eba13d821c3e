#include "app/Config.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"

namespace sky {

namespace {
Config current;
}

Config loadConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError(file.string() + ": cannot be read");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw UsageError(file.string() + ": not valid JSON (" + e.what() + ")");
    }
    if (!j.is_object()) throw UsageError(file.string() + ": must hold a JSON object");
    Config c;
    for (auto& [key, value] : j.items()) {
        std::string* field = key == "adServiceBaseUrl"       ? &c.adServiceBaseUrl
                             : key == "appId"                ? &c.appId
                             : key == "bannerAdUnitId"       ? &c.bannerAdUnitId
                             : key == "interstitialAdUnitId" ? &c.interstitialAdUnitId
                                                             : nullptr;
        if (!field) throw UsageError(file.string() + ": unknown key '" + key + "'");
        if (!value.is_string()) throw UsageError(file.string() + ": '" + key + "' must be a string");
        *field = value.get<std::string>();
    }
    return c;
}

std::filesystem::path defaultConfigFile() { return std::filesystem::path(SKYPOP_ASSET_DIR) / "skypop.json"; }

void setConfig(const Config& c) { current = c; }
const Config& config() { return current; }

}  // namespace sky

#include "app/Config.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/CommandLine.h"
#include "app/Files.h"
#include "platform/storage/AssetFolder.h"

namespace sky {

namespace {

Config current;

// Every key the file may hold, and where it goes. A new setting is one more line here.
struct Key {
    const char* name;
    std::string Config::*field;
};
constexpr Key kKeys[] = {
    {"adServiceBaseUrl", &Config::adServiceBaseUrl},
    {"appId", &Config::appId},
    {"bannerAdUnitId", &Config::bannerAdUnitId},
    {"interstitialAdUnitId", &Config::interstitialAdUnitId},
};

}  // namespace

Config loadConfig(const std::filesystem::path& file) {
    const std::string text = readInputFile(file);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax: a number too large for a double (1e400) is refused by the parser too.
        throw UsageError(file.string() + ": not valid JSON (" + e.what() + ")");
    }
    if (!j.is_object()) throw UsageError(file.string() + ": must hold a JSON object");
    Config c;
    for (auto& [name, value] : j.items()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) throw UsageError(file.string() + ": unknown key '" + name + "'");
        if (!value.is_string()) throw UsageError(file.string() + ": '" + name + "' must be a string");
        c.*(key->field) = value.get<std::string>();
    }
    return c;
}

std::filesystem::path defaultConfigFile() {
    // The shipped settings sit with the art; without the art there is no file to read either.
    try {
        return assetFolder() / "skypop.json";
    } catch (const std::runtime_error&) {
        return {};
    }
}

void setConfig(const Config& c) { current = c; }
const Config& config() { return current; }

}  // namespace sky

#include "app/Config.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/CommandLine.h"
#include "app/Files.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/AssetFolder.h"

namespace sky {

namespace {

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

// The ad network's keys, with types of their own. Targeting keys take null for "not set".
bool readNetworkAdKey(Config& c, const std::string& key, const nlohmann::ordered_json& v, const std::string& file) {
    auto fail = [&](const std::string& what) { throw UsageError(file + ": '" + key + "' must be " + what); };
    auto strings = [&](std::vector<std::string>& out) {
        if (!v.is_array()) fail("an array of strings");
        out.clear();
        for (auto& s : v) {
            if (!s.is_string()) fail("an array of strings");
            out.push_back(s.get<std::string>());
        }
    };
    AdTargeting& ads = c.adRequest;
    if (key == "adNetworkDelaySeconds") {
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 60) fail("a number of seconds from 0 to 60");
        c.adNetwork.delaySeconds = v.get<double>();
    } else if (key == "adNetworkFill") {
        if (!v.is_boolean()) fail("true or false");
        c.adNetwork.fill = v.get<bool>();
    } else if (key == "adNetworkErrorMessage") {
        if (!v.is_string()) fail("a string");
        c.adNetwork.errorMessage = v.get<std::string>();
    } else if (key == "adRequestTestDevices") {
        strings(ads.testDevices);
    } else if (key == "adRequestKeywords") {
        strings(ads.keywords);
    } else if (key == "adRequestGender") {
        const std::string g = v.is_string() ? v.get<std::string>() : "";
        if (v.is_null()) ads.gender.reset();
        else if (g == "unspecified" || g == "male" || g == "female")
            ads.gender = g == "male" ? Gender::Male : g == "female" ? Gender::Female : Gender::Unknown;
        else fail("\"unspecified\", \"male\", \"female\" or null");
    } else if (key == "adRequestBirthday") {
        AdDate d;
        char extra = 0;
        const std::string s = v.is_string() ? v.get<std::string>() : "";
        if (v.is_null()) ads.birthday.reset();
        else if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &extra) == 3 && s.size() == 10 &&
                 d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31)
            ads.birthday = d;
        else fail("a date as \"YYYY-MM-DD\" or null");
    } else if (key == "adRequestChildDirectedTreatment") {
        if (v.is_null()) ads.childDirectedTreatment.reset();
        else if (v.is_boolean()) ads.childDirectedTreatment = v.get<bool>();
        else fail("true, false or null");
    } else if (key == "adRequestExtras") {
        if (!v.is_object()) fail("an object of strings");
        ads.extras.clear();
        for (auto& [k, value] : v.items()) {
            if (!value.is_string()) fail("an object of strings");
            ads.extras.emplace_back(k, value.get<std::string>());
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

Config loadConfig(const std::filesystem::path& file) {
    const std::string text = readInputFile(file, kMaxConfigBytes);
    // Ordered: extras reach the ad network in the order the file gives them.
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax: a number too large for a double (1e400) is refused by the parser too.
        throw UsageError(file.string() + ": not valid JSON (" + e.what() + ")");
    }
    if (!j.is_object()) throw UsageError(file.string() + ": must hold a JSON object");
    Config c;
    for (auto& [name, value] : j.items()) {
        if (readNetworkAdKey(c, name, value, file.string())) continue;
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) throw UsageError(file.string() + ": unknown key '" + name + "'");
        if (!value.is_string()) throw UsageError(file.string() + ": '" + name + "' must be a string");
        c.*(key->field) = value.get<std::string>();
    }
    // Empty: the game downloads no ads.
    if (!c.adServiceBaseUrl.empty()) checkAdServiceAddress(file.string() + ": 'adServiceBaseUrl'", c.adServiceBaseUrl);
    return c;
}

void checkAdServiceAddress(const std::string& place, const std::string& url) {
    // The request's path and query go after it, so it names a scheme and a host (a folder on a
    // static host may follow) and has no query or fragment of its own.
    const bool web = UrlOpener::isWebAddress(url);
    const size_t host = web ? url.find("://") + 3 : 0;
    if (!web || host >= url.size() || url[host] == '/' || url.find_first_of("?#") != std::string::npos)
        throw UsageError(place + ": '" + url + "' is not an http or https address (scheme and host)");
}

std::filesystem::path defaultConfigFile() {
    // The shipped settings sit with the art; without the art there is no file to read either.
    try {
        return assetFolder() / "skypop.json";
    } catch (const std::runtime_error&) {
        return {};
    }
}

}  // namespace sky

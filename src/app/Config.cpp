#include "app/Config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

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
    {"gameUrl", &Config::gameUrl},
};

// "YYYY-MM-DD" naming a day of the calendar (no 31 April, 29 February only in leap years).
std::optional<AdDate> calendarDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    auto digits = [&](size_t at, size_t n) { return std::stoi(s.substr(at, n)); };
    const AdDate d{digits(0, 4), digits(5, 2), digits(8, 2)};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    if (d.day > kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0)) return std::nullopt;
    return d;
}

// The id goes into the catalogue request's query as it is, and names the archive on the
// publisher's server, so it may hold nothing that would change the query or the file's name:
// the characters a URL never escapes, not a dot first, at most kMaxAppIdBytes (or none: a
// configuration without an id asks for the service's empty one, as it always did). The same
// pattern (packaging/app-id.regex) is what publish.py and the nginx configuration take, so an
// id the game asks for can always be published.
void checkAppId(const std::string& place, const std::string& id) {
    if (id.size() > kMaxAppIdBytes)
        throw UsageError(place + ": 'appId' may be at most " + std::to_string(kMaxAppIdBytes) + " characters");
    if (!id.empty() && !isAppId(id))
        throw UsageError(place + ": 'appId' may hold only letters, digits and -._~, not a '.' first ('" + printable(id) + "')");
}

// The ad network's keys, with types of their own. Targeting keys take null for "not set".
bool readNetworkAdKey(Config& c, const std::string& key, const nlohmann::ordered_json& v, const std::string& file) {
    auto fail = [&](const std::string& what) { throw UsageError(file + ": '" + key + "' must be " + what); };
    auto strings = [&](std::vector<std::string>& out) {
        out.clear();
        if (v.is_null()) return;
        if (!v.is_array()) fail("an array of strings or null");
        for (auto& s : v) {
            if (!s.is_string()) fail("an array of strings or null");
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
        if (v.is_null()) ads.birthday.reset();
        else if (auto d = v.is_string() ? calendarDate(v.get<std::string>()) : std::nullopt) ads.birthday = d;
        else fail("a date that exists, as \"YYYY-MM-DD\", or null");
    } else if (key == "adRequestChildDirectedTreatment") {
        if (v.is_null()) ads.childDirectedTreatment.reset();
        else if (v.is_boolean()) ads.childDirectedTreatment = v.get<bool>();
        else fail("true, false or null");
    } else if (key == "adRequestExtras") {
        ads.extras.clear();
        if (v.is_null()) return true;
        if (!v.is_object()) fail("an object of strings or null");
        for (auto& [k, value] : v.items()) {
            if (!value.is_string()) fail("an object of strings or null");
            ads.extras.emplace_back(k, value.get<std::string>());
        }
    } else {
        return false;
    }
    return true;
}

// The web network's keys. Each value lands in the page as an attribute or in the script's
// address, so each is held to the few characters its kind ever has.
bool readWebAdKey(Config& c, const std::string& key, const nlohmann::ordered_json& v, const std::string& file) {
    auto fail = [&](const std::string& what) { throw UsageError(file + ": '" + key + "' must be " + what); };
    auto text = [&](const char* what, bool (*fits)(const std::string&)) {
        if (!v.is_string() || !fits(v.get<std::string>())) fail(what);
        return v.get<std::string>();
    };
    auto digits = [](const std::string& s, size_t from) {
        return s.size() > from && s.size() <= from + 32 && s.find_first_not_of("0123456789", from) == std::string::npos;
    };
    WebAdsOptions& w = c.webAds;
    if (key == "webAdClient") {
        w.client = text("empty or a publisher id (\"ca-pub-\" and digits)", [](const std::string& s) {
            return s.empty() || (s.starts_with("ca-pub-") && s.size() > 7 && s.size() <= 39 &&
                                 s.find_first_not_of("0123456789", 7) == std::string::npos);
        });
    } else if (key == "webAdScript") {
        // The script runs in the game's page: an address the publisher wrote, never one from outside.
        w.script = text("an http or https address without a fragment", [](const std::string& s) {
            return UrlOpener::isWebAddress(s) && s.find('#') == std::string::npos &&
                   s.find_first_of(" \"'<>\\") == std::string::npos;
        });
    } else if (key == "webBannerAdSlot") {
        if (!v.is_string() || !(v.get<std::string>().empty() || digits(v.get<std::string>(), 0)))
            fail("empty or the display unit's slot number");
        w.bannerSlot = v.get<std::string>();
    } else if (key == "webAdTest") {
        if (!v.is_boolean()) fail("true or false");
        w.test = v.get<bool>();
    } else if (key == "webAdFrequencyHint") {
        const std::string s = v.is_string() ? v.get<std::string>() : "x";
        if (!s.empty() && !(s.back() == 's' && digits(s.substr(0, s.size() - 1), 0)))
            fail("empty or seconds, as \"120s\"");
        w.frequencyHint = s;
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
        if (readNetworkAdKey(c, name, value, file.string()) || readWebAdKey(c, name, value, file.string())) continue;
        if (name == "grownUpGateBeforeLinks") {
            if (!value.is_boolean()) throw UsageError(file.string() + ": '" + name + "' must be true or false");
            c.grownUpGateBeforeLinks = value.get<bool>();
            continue;
        }
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) throw UsageError(file.string() + ": unknown key '" + name + "'");
        if (!value.is_string()) throw UsageError(file.string() + ": '" + name + "' must be a string");
        c.*(key->field) = value.get<std::string>();
    }
    checkAppId(file.string(), c.appId);
    // It goes into words a grown-up may post: a web address or nothing.
    if (!c.gameUrl.empty() && !UrlOpener::isWebAddress(c.gameUrl))
        throw UsageError(file.string() + ": 'gameUrl' must be an http or https address");
    // Empty: the game downloads no ads.
    if (!c.adServiceBaseUrl.empty()) checkAdServiceAddress(file.string() + ": 'adServiceBaseUrl'", c.adServiceBaseUrl);
    return c;
}

namespace {
// Whether `c` is in a bracket expression's characters: single ones and ranges such as a-z, a
// '-' that ends it standing for itself.
bool inClass(char c, std::string_view chars) {
    for (size_t i = 0; i < chars.size();) {
        if (i + 2 < chars.size() && chars[i + 1] == '-') {
            if (c >= chars[i] && c <= chars[i + 2]) return true;
            i += 3;
        } else {
            if (c == chars[i++]) return true;
        }
    }
    return false;
}
}  // namespace

bool isAppId(const std::string& id) {
    if (id.empty() || id.size() > 1 + size_t(SKYPOP_APP_ID_MORE) || !inClass(id[0], SKYPOP_APP_ID_FIRST)) return false;
    return std::all_of(id.begin() + 1, id.end(), [](char c) { return inClass(c, SKYPOP_APP_ID_REST); });
}

nlohmann::ordered_json configJson(const Config& c) {
    using nlohmann::ordered_json;
    ordered_json j;
    for (const Key& k : kKeys) j[k.name] = c.*(k.field);
    j["grownUpGateBeforeLinks"] = c.grownUpGateBeforeLinks;
    j["adNetworkDelaySeconds"] = c.adNetwork.delaySeconds;
    j["adNetworkFill"] = c.adNetwork.fill;
    j["adNetworkErrorMessage"] = c.adNetwork.errorMessage;
    j["webAdClient"] = c.webAds.client;
    j["webAdScript"] = c.webAds.script;
    j["webBannerAdSlot"] = c.webAds.bannerSlot;
    j["webAdTest"] = c.webAds.test;
    j["webAdFrequencyHint"] = c.webAds.frequencyHint;
    const AdTargeting& ads = c.adRequest;
    j["adRequestTestDevices"] = ads.testDevices;
    j["adRequestKeywords"] = ads.keywords;
    j["adRequestGender"] = !ads.gender                      ? ordered_json(nullptr)
                           : *ads.gender == Gender::Male   ? ordered_json("male")
                           : *ads.gender == Gender::Female ? ordered_json("female")
                                                           : ordered_json("unspecified");
    if (ads.birthday) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", ads.birthday->year, ads.birthday->month, ads.birthday->day);
        j["adRequestBirthday"] = day;
    } else {
        j["adRequestBirthday"] = nullptr;
    }
    j["adRequestChildDirectedTreatment"] =
        ads.childDirectedTreatment ? ordered_json(*ads.childDirectedTreatment) : ordered_json(nullptr);
    ordered_json extras = ordered_json::object();
    for (const auto& [k, v] : ads.extras) extras[k] = v;
    j["adRequestExtras"] = std::move(extras);
    j["webAdClient"] = c.webAds.client;
    j["webAdScript"] = c.webAds.script;
    j["webBannerAdSlot"] = c.webAds.bannerSlot;
    j["webAdTest"] = c.webAds.test;
    j["webAdFrequencyHint"] = c.webAds.frequencyHint;
    return j;
}

void checkAdServiceAddress(const std::string& place, const std::string& url) {
    // The request's path and query go after it, so it names a scheme and a host (a folder on a
    // static host may follow) and has no query or fragment of its own.
    const bool web = UrlOpener::isWebAddress(url);
    const size_t host = web ? url.find("://") + 3 : 0;
    if (!web || host >= url.size() || url[host] == '/' || url.find_first_of("?#") != std::string::npos)
        throw UsageError(place + ": '" + url + "' is not an http or https address (scheme and host)");
    // A port, when given, is one a connection can be made to; the transfer would only fail
    // later, once a day, with a message about something else.
    std::string authority = url.substr(host, url.find('/', host) - host);
    authority.erase(0, authority.rfind('@') + 1);  // a user name and password come before the host
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos || authority.find(']', colon) != std::string::npos) return;
    const std::string port = authority.substr(colon + 1);
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535)
        throw UsageError(place + ": '" + url + "' has no port from 1 to 65535");
}

Config programConfig(const Options& options) {
    Config config;
    if (options.configFile) config = loadConfig(*options.configFile);
    else if (const auto shipped = defaultConfigFile(); std::filesystem::exists(shipped))
        config = loadConfig(shipped);
    if (options.adService) config.adServiceBaseUrl = *options.adService;
    return config;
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

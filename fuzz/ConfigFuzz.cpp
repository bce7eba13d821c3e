// Any bytes as a --config file. Whatever they hold: the only error is the usage error, naming
// the file; a configuration that reads keeps every rule its keys have (an app id that goes into
// a query unchanged, web addresses, a day that exists, a delay within a minute), and written out
// again it reads back the same.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "platform/net/UrlOpener.h"

using namespace sky;
using fuzz::require;
using nlohmann::ordered_json;

namespace {

// The callback runs only when the optional holds a value. An unset one becomes a default
// ordered_json, which is null, so its key is still written, as null.
ordered_json orNull(const auto& optional, auto text) { return optional ? ordered_json(text(*optional)) : ordered_json(); }

// Puts each setting under its key in the file. A key left out here would read back as its default,
// and same() would then fail for any input that had set it.
std::string written(const Config& c) {
    const AdTargeting& t = c.adRequest;
    ordered_json j = {{"adServiceBaseUrl", c.adServiceBaseUrl},
                      {"appId", c.appId},
                      {"bannerAdUnitId", c.bannerAdUnitId},
                      {"interstitialAdUnitId", c.interstitialAdUnitId},
                      {"gameUrl", c.gameUrl},
                      {"grownUpGateBeforeLinks", c.grownUpGateBeforeLinks},
                      {"adNetworkDelaySeconds", c.adNetwork.delaySeconds},
                      {"adNetworkFill", c.adNetwork.fill},
                      {"adNetworkErrorMessage", c.adNetwork.errorMessage},
                      {"adRequestTestDevices", t.testDevices},
                      {"adRequestKeywords", t.keywords}};
    // An unset gender is written as null and a set one that is neither male nor female as
    // "unspecified", so the two stay apart in the file.
    j["adRequestGender"] = orNull(t.gender, [](Gender g) {
        return g == Gender::Male ? "male" : g == Gender::Female ? "female" : "unspecified";
    });
    // Pads with zeros: year 2015, month 3, day 7 gives "2015-03-07". The result is a std::string
    // because the buffer ends with the lambda.
    j["adRequestBirthday"] = orNull(t.birthday, [](const AdDate& d) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
        return std::string(text);
    });
    j["adRequestChildDirectedTreatment"] = orNull(t.childDirectedTreatment, [](bool b) { return b; });
    // Made an object explicitly: a default ordered_json is null, so without this an empty set of
    // extras would be written as null instead of {}.
    ordered_json extras = ordered_json::object();
    for (const auto& [key, value] : t.extras) extras[key] = value;
    j["adRequestExtras"] = extras;
    return j.dump();
}

// Compares field by field, with no tolerance for the delay. Two optionals are equal when both are
// unset or both hold equal values. A field missing from this list could change on the way through
// the file unnoticed.
bool same(const Config& a, const Config& b) {
    const AdTargeting &x = a.adRequest, &y = b.adRequest;
    return a.adServiceBaseUrl == b.adServiceBaseUrl && a.appId == b.appId && a.bannerAdUnitId == b.bannerAdUnitId &&
           a.interstitialAdUnitId == b.interstitialAdUnitId && a.gameUrl == b.gameUrl &&
           a.grownUpGateBeforeLinks == b.grownUpGateBeforeLinks && a.adNetwork.delaySeconds == b.adNetwork.delaySeconds &&
           a.adNetwork.fill == b.adNetwork.fill && a.adNetwork.errorMessage == b.adNetwork.errorMessage &&
           x.testDevices == y.testDevices && x.keywords == y.keywords && x.gender == y.gender && x.birthday == y.birthday &&
           x.childDirectedTreatment == y.childDirectedTreatment && x.extras == y.extras;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder serves the whole run. It needs no clear() between inputs, as both files in it are
    // cut and rewritten each time.
    static const fuzz::Sandbox box;
    const auto file = box.root() / "skypop.json";
    fuzz::writeFile(file, fuzz::bytesOf(data, size));
    Config c;
    try {
        c = loadConfig(file);
    } catch (const UsageError& x) {
        // A UsageError is an accepted outcome and ends the input here. Any other exception type is
        // not caught, so it ends the run as a crash.
        require(std::string(x.what()).starts_with(file.string() + ": "), "an error names the file");
        return 0;
    }
    // These are the characters a URL query carries without percent-encoding. An empty id passes,
    // since find_first_not_of then returns npos.
    require(c.appId.size() <= kMaxAppIdBytes &&
                c.appId.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~") ==
                    std::string::npos,
            "an app id goes into the request's query unchanged");
    require(c.gameUrl.empty() || UrlOpener::isWebAddress(c.gameUrl), "the game's address is a web address");
    if (!c.adServiceBaseUrl.empty()) {
        try {
            checkAdServiceAddress("again", c.adServiceBaseUrl);
        } catch (const UsageError&) {
            require(false, "the ad service's address is one the command line takes too");
        }
    }
    require(c.adNetwork.delaySeconds >= 0 && c.adNetwork.delaySeconds <= 60, "the network's delay is within a minute");
    if (const auto& d = c.adRequest.birthday)
        require(d->month >= 1 && d->month <= 12 && d->day >= 1 && d->day <= 31, "a birthday is a day of the calendar");

    const auto again = box.root() / "again.json";
    // This second read is outside the try, so a UsageError for a file made from an accepted
    // configuration also ends the run.
    fuzz::writeFile(again, written(c));
    require(same(loadConfig(again), c), "a configuration written out reads back the same");
    return 0;
}

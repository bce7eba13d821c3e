#pragma once
// Configuration that is not part of the scenes: where the ad service lives and which ad
// network units to ask for. Read from a JSON file given with --config, else from the
// skypop.json shipped beside the art.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "ads/network/GoogleMobileAdsDemoScript.h"
#include "platform/adnet/SimulatedAdNetwork.h"
#include "platform/adnet/WebAdsOptions.h"

namespace sky {

// The shipped file is well under a kilobyte; past this a file is not a configuration.
inline constexpr std::size_t kMaxConfigBytes = 1024 * 1024;
// Ids are a word or two; a request line stays far below what any server takes.
inline constexpr std::size_t kMaxAppIdBytes = 64;

struct Config {
    std::string adServiceBaseUrl;      // empty: no cross-promotion downloads
    std::string appId;                 // our identifier at the ad service
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string gameUrl;                // the game's own address, for the words of a shared picture
    bool grownUpGateBeforeLinks = true;  // the ads' addresses wait behind the grown-up gate
    AdTargeting adRequest;                  // what every ad request carries
    SimulatedAdNetwork::Options adNetwork;  // how the network we ship behaves
    WebAdsOptions webAds;                   // the browser's real network, when a client id is given

    // The web network's options, tagged child-directed when the requests are.
    WebAdsOptions webAdsOptions() const {
        WebAdsOptions o = webAds;
        o.childDirected = adRequest.childDirectedTreatment.value_or(false);
        return o;
    }

    NetworkAdsConfig networkAds() const { return {bannerAdUnitId, interstitialAdUnitId, adRequest}; }
};

// Throws UsageError naming the file for unreadable JSON, unknown keys, values of the wrong type
// or an app id that would not go into a request's query unchanged.
Config loadConfig(const std::filesystem::path& file);
// The keys of each ad network's own settings; a run applies only those of the network it runs.
inline constexpr const char* kSimulatedAdNetworkKeys[] = {"adNetworkDelaySeconds", "adNetworkFill",
                                                         "adNetworkErrorMessage"};
inline constexpr const char* kWebAdNetworkKeys[] = {"webAdClient", "webAdScript", "webBannerAdSlot", "webAdTest",
                                                    "webAdFrequencyHint"};
// The configuration as a file would hold it, every key given: loadConfig of this text gives `c`.
nlohmann::ordered_json configJson(const Config& c);
// The ad service's address, from the command line or a configuration file: UsageError naming
// the place unless it is an http or https address with a host, and a port from 1 to 65535
// when it names one.
void checkAdServiceAddress(const std::string& place, const std::string& url);
// Whether `id` is an app id the ad service can be asked for and a publisher can publish: the
// pattern of packaging/app-id.regex, which publish.py and the nginx configuration hold too.
bool isAppId(const std::string& id);
// The shipped configuration, found without a flag.
std::filesystem::path defaultConfigFile();
struct Options;
// What a program runs with, the same on every platform: the file given with --config, else the
// shipped one where there is one, else the defaults; --ad-service names the ad service in
// place of the file's.
Config programConfig(const Options& options);

}  // namespace sky

#pragma once
// How the browser build reaches the web's ad network for games (the H5 Ad Placement API of
// AdSense): the publisher's client id, where the network's script lives, and the display unit
// of the bottom strip. Without a client id the game keeps the simulated network and loads
// nothing from anywhere.
#include <string>

namespace sky {

inline constexpr const char* kAdSenseScript = "https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js";

struct WebAdsOptions {
    std::string client;                  // "ca-pub-" and digits; empty: no network ads in the page
    std::string script = kAdSenseScript;  // the network's script; the client id goes into its query
    std::string bannerSlot;              // data-ad-slot of a display unit for the bottom strip; empty: no banner
    bool test = false;                   // the network's test mode: placeholder ads, no real requests
    std::string frequencyHint;           // "120s": the least time between ads; empty: the network's own
    bool childDirected = false;          // every request tagged for child-directed treatment
};

}  // namespace sky

#include "platform/web/H5AdNetwork.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/Engine.h"

namespace sky {

namespace {

H5AdNetwork* current = nullptr;  // the page's network, for the script's callbacks

// Past this the script counts as not coming: a phone on a slow line has had its chance, and the
// game has been playing all along.
constexpr int kScriptPatienceMs = 10000;

// The network's own page code, as its guides give it: the queue the script takes over when it
// arrives, adBreak and adConfig as pushes onto it, the tags for a children's game set before
// the script reads them, and the script itself, loaded without holding anything up.
EM_JS(void, startNetwork, (const char* script, const char* client, int childDirected, int test, const char* hint,
                           int patienceMs), {
    var src = UTF8ToString(script), id = UTF8ToString(client), frequency = UTF8ToString(hint);
    var queue = window.adsbygoogle = window.adsbygoogle || [];
    if (childDirected) {
        // Child treatment by the age tag (1: child), the older child-directed tag beside it (the
        // network applies the stricter), and no personalised ads.
        window.google_tag_for_age_treatment = 1;
        window.google_tag_for_child_directed_treatment = 1;
        queue.requestNonPersonalizedAds = 1;
    }
    window.adBreak = window.adConfig = function(o) { window.adsbygoogle.push(o); };
    var settled = false, settle = function(loaded) {
        if (settled && !loaded) return;
        settled = true;
        Module['_skypopAdScript'](loaded ? 1 : 0);
    };
    var tag = document.createElement('script');
    tag.async = true;
    tag.crossOrigin = 'anonymous';
    tag.src = src + (src.indexOf('?') < 0 ? '?' : '&') + 'client=' + encodeURIComponent(id);
    tag.setAttribute('data-ad-client', id);
    if (childDirected) tag.setAttribute('data-tag-for-child-directed-treatment', '1');
    if (test) tag.setAttribute('data-adbreak-test', 'on');
    if (frequency) tag.setAttribute('data-ad-frequency-hint', frequency);
    tag.onload = function() { settle(true); };
    tag.onerror = function() { settle(false); };
    setTimeout(function() { settle(false); }, patienceMs);
    document.head.appendChild(tag);
    window.adConfig({preloadAdBreaks: 'on', sound: 'on'});
});

// In a turn of the browser's own, never inside a frame: the break's callbacks then find the
// game between frames, and the tap that asked is over before an ad can take the next one.
EM_JS(void, askBreak, (int id, const char* type, const char* name), {
    var placement = {type: UTF8ToString(type), name: UTF8ToString(name)};
    var step = function(n, status) { Module['_skypopAdBreak'](id, n, status ? allocateUTF8(status) : 0); };
    placement.beforeAd = function() { step(0); };
    placement.afterAd = function() { step(1); };
    placement.adBreakDone = function(info) { step(2, String((info && info.breakStatus) || 'other')); };
    setTimeout(function() { window.adBreak(placement); }, 0);
});

// A display unit over the bottom strip, not yet visible; its status comes with data-ad-status,
// which the network sets to "filled" or "unfilled". Earlier banners, hidden, go.
EM_JS(void, makeBanner, (int id, const char* client, const char* slot, int childDirected), {
    document.querySelectorAll('ins.skypop-banner').forEach(function(e) {
        if (e.style.visibility == 'hidden') e.remove();
    });
    var unit = document.createElement('ins');
    unit.className = 'adsbygoogle skypop-banner';
    unit.id = 'skypop-banner-' + id;
    unit.style.cssText = 'display:block;position:fixed;left:0;bottom:0;width:100%;height:0;visibility:hidden;z-index:2';
    unit.setAttribute('data-ad-client', UTF8ToString(client));
    unit.setAttribute('data-ad-slot', UTF8ToString(slot));
    unit.setAttribute('data-ad-format', 'horizontal');
    unit.setAttribute('data-full-width-responsive', 'false');
    if (childDirected) unit.setAttribute('data-tag-for-child-directed-treatment', '1');
    new MutationObserver(function(changes, observer) {
        var status = unit.getAttribute('data-ad-status');
        if (!status) return;
        observer.disconnect();
        Module['_skypopAdBanner'](id, allocateUTF8(status));
    }).observe(unit, {attributes: true, attributeFilter: ['data-ad-status']});
    document.body.appendChild(unit);
    window.adsbygoogle.push({});
});

// The strip of a smart banner at the bottom of the canvas, `pixels` of the canvas high.
EM_JS(void, placeBanner, (int id, int visible, int pixels), {
    var unit = document.getElementById('skypop-banner-' + id), canvas = Module['canvas'];
    if (!unit || !canvas) return;
    var box = canvas.getBoundingClientRect(), high = canvas.height ? pixels * box.height / canvas.height : 0;
    unit.style.left = box.left + 'px';
    unit.style.width = box.width + 'px';
    unit.style.top = (box.bottom - high) + 'px';
    unit.style.bottom = 'auto';
    unit.style.height = high + 'px';
    unit.style.visibility = visible ? 'visible' : 'hidden';
});

const char* breakType(AdOccasion o) {
    // The network's placement types: the game over leads to the next game.
    switch (o) {
        case AdOccasion::Start: return "start";
        case AdOccasion::GameOver: return "next";
        case AdOccasion::Pause: return "pause";
    }
    return "next";
}

const char* breakName(AdOccasion o) {
    switch (o) {
        case AdOccasion::Start: return "start-after-quit";
        case AdOccasion::GameOver: return "game-over";
        case AdOccasion::Pause: return "pause";
    }
    return "";
}

}  // namespace

// ---- the ads ----------------------------------------------------------------------------------

class H5AdNetwork::Interstitial : public InterstitialAd {
public:
    Interstitial(H5AdNetwork& network, int id, std::string unit, AdOccasion occasion)
        : network_(network), id(id), occasion(occasion), unit_(std::move(unit)) {}
    void loadAd(const AdRequest&) override { network_.load(*this); }
    const std::string& adUnitId() const override { return unit_; }
    // Loaded from beforeAd until shown: the network has already put it up.
    bool isLoaded() const override { return began && !shown && !ended; }
    void show() override {
        if (isLoaded()) shown = true;
    }

    H5AdNetwork& network_;
    const int id;
    const AdOccasion occasion;
    bool asked = false, began = false, shown = false, ended = false, done = false;

private:
    const std::string unit_;
};

class H5AdNetwork::Banner : public BannerView {
public:
    Banner(H5AdNetwork& network, int id, std::string unit) : network_(network), id(id), unit_(std::move(unit)) {}
    void loadAd(const AdRequest&) override { network_.load(*this); }
    const std::string& adUnitId() const override { return unit_; }
    void show() override { visible = true; }
    void hide() override { visible = false; }

    H5AdNetwork& network_;
    const int id;
    bool made = false, awaiting = false, visible = false;
    bool placed = false;  // visible on the page as `visible` says
    int pixels = -1;      // the strip's height it was last placed at

private:
    const std::string unit_;
};

// ---- the network --------------------------------------------------------------------------------

H5AdNetwork::H5AdNetwork(WebAdsOptions options, std::function<void(bool)> holdGame)
    : options_(std::move(options)), holdGame_(std::move(holdGame)) {
    current = this;
    startNetwork(options_.script.c_str(), options_.client.c_str(), options_.childDirected ? 1 : 0,
                 options_.test ? 1 : 0, options_.frequencyHint.c_str(), kScriptPatienceMs);
}

H5AdNetwork::~H5AdNetwork() {
    if (current == this) current = nullptr;
}

BannerView* H5AdNetwork::createBanner(std::string adUnitId, AdSize, AdPosition) {
    // The display unit comes from the web's configuration; the mobile unit id is kept as its name.
    banners_.push_back(std::make_unique<Banner>(*this, int(banners_.size()), std::move(adUnitId)));
    return banners_.back().get();
}

InterstitialAd* H5AdNetwork::createInterstitial(std::string adUnitId, AdOccasion occasion) {
    interstitials_.push_back(
        std::make_unique<Interstitial>(*this, int(interstitials_.size()), std::move(adUnitId), occasion));
    return interstitials_.back().get();
}

void H5AdNetwork::failLater(Ad& ad, std::string message) { failures_.emplace_back(&ad, std::move(message)); }

void H5AdNetwork::load(Interstitial& ad) {
    if (ad.asked) return;  // a break is asked for once
    ad.asked = true;
    if (script_ != Script::Loaded) return failLater(ad, "notReady");
    if (running_ >= 0) return failLater(ad, "another ad break is under way");
    running_ = ad.id;
    askBreak(ad.id, breakType(ad.occasion), breakName(ad.occasion));
}

void H5AdNetwork::load(Banner& banner) {
    if (banner.made || banner.awaiting) return;
    if (options_.bannerSlot.empty()) return failLater(banner, "no display unit for the banner in the configuration");
    if (script_ == Script::Unavailable) return failLater(banner, "notReady");
    // Asked for even while the script is still on its way: it takes the queue when it comes.
    banner.made = banner.awaiting = true;
    makeBanner(banner.id, options_.client.c_str(), options_.bannerSlot.c_str(), options_.childDirected ? 1 : 0);
}

void H5AdNetwork::scriptSettled(bool loaded) {
    if (loaded) {
        script_ = Script::Loaded;
        return;
    }
    if (script_ == Script::Loaded) return;  // came in time after all
    script_ = Script::Unavailable;
    unavailable_ = true;
    for (auto& b : banners_)
        if (b->awaiting) {
            b->awaiting = false;
            failLater(*b, "notReady");
        }
}

void H5AdNetwork::breakStep(int id, int step, const std::string& status) {
    if (id < 0 || size_t(id) >= interstitials_.size()) return;
    Interstitial& ad = *interstitials_[size_t(id)];
    if (ad.done) return;
    if (step == 0 && !ad.began) {
        // The ad comes up the moment this returns: the game stops first.
        ad.began = true;
        if (holdGame_) holdGame_(true);
        ad.onAdLoaded.raise(ad, {});
        ad.onAdOpening.raise(ad, {});
    } else if ((step == 1 || step == 2) && ad.began && !ad.ended) {
        // adBreakDone without afterAd still lets the game go: it must never stay held.
        ad.ended = true;
        ad.onAdClosed.raise(ad, {});
        if (holdGame_) holdGame_(false);
    }
    if (step != 2) return;
    ad.done = true;
    if (running_ == id) running_ = -1;
    if (!ad.began) ad.onAdFailedToLoad.raise(ad, {status});
}

void H5AdNetwork::bannerStatus(int id, const std::string& status) {
    if (id < 0 || size_t(id) >= banners_.size()) return;
    Banner& b = *banners_[size_t(id)];
    if (!b.awaiting) return;
    b.awaiting = false;
    if (status == "filled") b.onAdLoaded.raise(b, {});
    else b.onAdFailedToLoad.raise(b, {status});
}

void H5AdNetwork::frame(Engine& engine) {
    if (unavailable_ && !saidUnavailable_) {
        saidUnavailable_ = true;
        engine.log().write("Ads: the ad network's script did not load (offline, blocked or too slow); playing on without ads");
    }
    // Handlers may ask for more; those wait for the next frame.
    auto failures = std::exchange(failures_, {});
    for (auto& [ad, message] : failures) ad->onAdFailedToLoad.raise(*ad, {message});
    const int pixels = smartBannerHeight(engine.screen());
    for (auto& b : banners_) {
        if (!b->made || (b->placed == b->visible && b->pixels == pixels)) continue;
        b->placed = b->visible;
        b->pixels = pixels;
        placeBanner(b->id, b->visible ? 1 : 0, pixels);
    }
}

}  // namespace sky

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE void skypopAdScript(int loaded) {
    if (sky::current) sky::current->scriptSettled(loaded != 0);
}
// Takes the status's memory (allocated by the page's script).
EMSCRIPTEN_KEEPALIVE void skypopAdBreak(int id, int step, char* status) {
    const std::string text = status ? status : "";
    std::free(status);
    if (sky::current) sky::current->breakStep(id, step, text);
}
EMSCRIPTEN_KEEPALIVE void skypopAdBanner(int id, char* status) {
    const std::string text = status ? status : "";
    std::free(status);
    if (sky::current) sky::current->bannerStatus(id, text);
}
}

#include "platform/adnet/SimulatedAdNetwork.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"

namespace sky {

namespace {

// Above everything a scene draws: an ad on screen covers the game, an interstitial the banner too.
constexpr int kBannerLayer = 29000, kInterstitialLayer = 30000;
constexpr Color kDefaultBackground{0.20f, 0.22f, 0.30f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// The request's extra "color_bg" (RRGGBB) paints the ad, as the networks' styling extras do.
Color background(const AdRequest& request) {
    const std::string hex = request.extra("color_bg");
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return kDefaultBackground;
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return {float((v >> 16) & 0xff) / 255.0f, float((v >> 8) & 0xff) / 255.0f, float(v & 0xff) / 255.0f, 1};
}

ObjectHandle shape(Engine& e, const char* name, bool round, Color color, int layer, int order) {
    // One unit square (or disc): the layout scales it to whatever the screen needs.
    Sprite s = e.sprites().add({round ? "adnet_round" : "adnet_square", "", 100, 100, 100, round});
    ObjectHandle h = e.createObject(name);
    auto& r = e.add<SpriteRenderer>(h);
    r.sprite = s;
    r.color = color;
    r.sortingLayer = layer;
    r.orderInLayer = order;
    return h;
}

ObjectHandle label(Engine& e, const char* name, std::string text, int layer, int order) {
    ObjectHandle h = e.createObject(name);
    auto& t = e.add<UIText>(h);
    t.text = std::move(text);
    t.color = kWhite;
    t.sortingLayer = layer;
    t.orderInLayer = order;
    return h;
}

// A tap on one of the network's own controls: a press and a release on it. The ad is the
// network's view, not the game's UI, so it answers taps on any screen, with or without the
// scene's UI event dispatcher.
class AdControl : public ComponentOf<AdControl> {
public:
    std::function<void()> onTap;
    void onPress() override { armed_ = true; }
    void onRelease() override {
        const bool tap = armed_ && engine().hitTest(engine().lastPointer()) == object();
        armed_ = false;
        if (tap && onTap) onTap();
    }

private:
    bool armed_ = false;
};

void button(Engine& e, ObjectHandle h, std::function<void()> onTap) {
    e.add<Collider>(h);
    e.add<AdControl>(h).onTap = std::move(onTap);
}

void put(Engine& e, ObjectHandle h, float x, float y, float sx, float sy) {
    GameObject& o = *e.object(h);
    o.transform.localPosition = {x, y, 0};
    o.transform.localScale = {sx, sy, 1};
}

}  // namespace

// ---- the ads ----------------------------------------------------------------------------------

class SimulatedAdNetwork::SimAd {
public:
    enum class State { Idle, Loading, Loaded, Failed, Shown, Closed };
    SimAd(SimulatedAdNetwork& network, std::string unitId) : network_(network), unitId_(std::move(unitId)) {}
    virtual ~SimAd() = default;
    virtual Ad& ad() = 0;

    SimulatedAdNetwork& network_;
    const std::string unitId_;
    // Guarded by the network's mutex.
    State state_ = State::Idle;
    AdRequest request_;
    bool visible_ = false;
};

class SimulatedAdNetwork::SimBanner : public BannerView, public SimAd {
public:
    using SimAd::SimAd;
    Ad& ad() override { return *this; }
    const std::string& adUnitId() const override { return unitId_; }
    void loadAd(const AdRequest& request) override { network_.load(*this, request); }
    void show() override {
        std::lock_guard lock(network_.mutex_);
        visible_ = true;
    }
    void hide() override {
        std::lock_guard lock(network_.mutex_);
        visible_ = false;
    }
};

class SimulatedAdNetwork::SimInterstitial : public InterstitialAd, public SimAd {
public:
    using SimAd::SimAd;
    Ad& ad() override { return *this; }
    const std::string& adUnitId() const override { return unitId_; }
    void loadAd(const AdRequest& request) override { network_.load(*this, request); }
    // Once shown an interstitial is used up: it no longer counts as loaded.
    bool isLoaded() const override {
        std::lock_guard lock(network_.mutex_);
        return state_ == State::Loaded;
    }
    void show() override { network_.showInterstitial(*this); }
};

// ---- the network --------------------------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(Options options, Pace pace, Raise raise)
    : options_(std::move(options)), pace_(pace), raise_(raise), started_(std::chrono::steady_clock::now()) {}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
    if (thread_.joinable()) thread_.join();
}

BannerView* SimulatedAdNetwork::createBanner(std::string adUnitId, AdSize, AdPosition) {
    // One size and one place exist: a smart banner at the bottom.
    std::lock_guard lock(mutex_);
    banners_.push_back(std::make_unique<SimBanner>(*this, std::move(adUnitId)));
    return banners_.back().get();
}

InterstitialAd* SimulatedAdNetwork::createInterstitial(std::string adUnitId, AdOccasion) {
    // Every occasion gets the same interstitial.
    std::lock_guard lock(mutex_);
    interstitials_.push_back(std::make_unique<SimInterstitial>(*this, std::move(adUnitId)));
    return interstitials_.back().get();
}

double SimulatedAdNetwork::now() const {
    if (pace_ == Pace::Frames) return frameTime_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

bool SimulatedAdNetwork::dueNow() const {
    // Frame times are sums of steps: 30 steps of 1/60 fall a hair short of half a second.
    return !jobs_.empty() && jobs_.begin()->first.first <= now() + 1e-9;
}

void SimulatedAdNetwork::post(double delay, std::function<void()> run) {
    if (stop_) return;
    jobs_.emplace(std::pair{now() + std::max(0.0, delay), ++serial_}, std::move(run));
    if (raise_ == Raise::OnOwnThread && !thread_.joinable()) thread_ = std::thread([this] { this->run(); });
    wake_.notify_all();
}

void SimulatedAdNetwork::load(SimAd& ad, const AdRequest& request) {
    std::lock_guard lock(mutex_);
    ad.request_ = request;
    ad.state_ = SimAd::State::Loading;
    // A real network turns away a load without an ad unit; so does ours, so a missing setting shows in the log.
    const bool fills = options_.fill && !ad.unitId_.empty();
    std::string message = ad.unitId_.empty() ? "No ad unit id given" : options_.errorMessage;
    post(options_.delaySeconds, [this, &ad, fills, message = std::move(message)] {
        {
            std::lock_guard inner(mutex_);
            ad.state_ = fills ? SimAd::State::Loaded : SimAd::State::Failed;
        }
        if (fills) ad.ad().onAdLoaded.raise(ad.ad(), {});
        else ad.ad().onAdFailedToLoad.raise(ad.ad(), {message});
    });
}

void SimulatedAdNetwork::showInterstitial(SimInterstitial& ad) {
    std::lock_guard lock(mutex_);
    if (ad.state_ != SimAd::State::Loaded) return;  // not loaded, or already shown
    ad.state_ = SimAd::State::Shown;
    onScreen_.push_back(&ad);
    post(0, [&ad] { ad.onAdOpening.raise(ad, {}); });
}

void SimulatedAdNetwork::closeInterstitial(SimAd* ad) {
    std::lock_guard lock(mutex_);
    auto it = std::find(onScreen_.begin(), onScreen_.end(), ad);
    if (it == onScreen_.end()) return;
    onScreen_.erase(it);
    ad->state_ = SimAd::State::Closed;
    post(0, [ad] { ad->ad().onAdClosed.raise(ad->ad(), {}); });
}

void SimulatedAdNetwork::leaveApplication(SimAd* ad, bool banner) {
    // Nothing is opened: a tap on an ad only tells the game it would have left. A banner's
    // page would open over the game and come back, so it opens and closes around it.
    std::lock_guard lock(mutex_);
    Ad& a = ad->ad();
    if (banner) post(0, [&a] { a.onAdOpening.raise(a, {}); });
    post(0, [&a] { a.onAdLeavingApplication.raise(a, {}); });
    if (banner) post(0, [&a] { a.onAdClosed.raise(a, {}); });
}

void SimulatedAdNetwork::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!dueNow()) {
            idle_.notify_all();
            if (jobs_.empty() || pace_ == Pace::Frames) wake_.wait(lock);
            else wake_.wait_until(lock, started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(jobs_.begin()->first.first)));
            continue;
        }
        runFirstJob(lock);
    }
    idle_.notify_all();
}

void SimulatedAdNetwork::runFirstJob(std::unique_lock<std::mutex>& lock) {
    std::function<void()> job = std::move(jobs_.extract(jobs_.begin()).mapped());
    running_ = true;
    lock.unlock();
    job();  // raises events: handlers may call back into the network
    lock.lock();
    running_ = false;
}

// ---- on screen ----------------------------------------------------------------------------------

void SimulatedAdNetwork::frame(Engine& e) {
    SimAd* banner = nullptr;
    SimAd* interstitial = nullptr;
    {
        std::unique_lock lock(mutex_);
        if (pace_ == Pace::Frames) frameTime_ = e.clock().unscaledTime;
        if (raise_ == Raise::BetweenFrames) {
            // Jobs posted by a handler run in this frame too when they are due already.
            while (!stop_ && dueNow()) runFirstJob(lock);
        } else if (pace_ == Pace::Frames) {
            wake_.notify_all();
            idle_.wait(lock, [&] { return stop_ || (!running_ && !dueNow()); });
        }
        // One banner slot: the newest banner that is shown and has an ad to show.
        for (auto it = banners_.rbegin(); it != banners_.rend() && !banner; ++it)
            if ((*it)->visible_ && (*it)->state_ == SimAd::State::Loaded) banner = it->get();
        if (!onScreen_.empty()) interstitial = onScreen_.front();
    }
    syncBanner(e, banner);
    syncInterstitial(e, interstitial);
}

namespace {

// Drops what is on screen when the ad changed or a scene load took its objects; true when the
// objects must be made (again).
template <class Shown> bool refresh(Engine& e, Shown& shown, const void* ad) {
    bool intact = !shown.objects.empty();
    for (ObjectHandle h : shown.objects)
        if (const GameObject* o = e.object(h); !o || o->pendingRemoval()) intact = false;
    if (shown.ad == ad && intact) return false;
    for (ObjectHandle h : shown.objects) {
        e.setActive(h, false);  // gone from this frame's picture, not only the next one
        e.destroy(h);
    }
    shown.objects.clear();
    shown.ad = nullptr;
    return ad && e.mainCamera();
}

}  // namespace

Color SimulatedAdNetwork::colorOf(const SimAd& ad) const {
    std::lock_guard lock(mutex_);
    return background(ad.request_);
}

void SimulatedAdNetwork::syncBanner(Engine& e, SimAd* ad) {
    if (refresh(e, banner_, ad)) {
        banner_.ad = ad;
        ObjectHandle strip = shape(e, "BannerAd", false, colorOf(*ad), kBannerLayer, 0);
        button(e, strip, [this, ad] { leaveApplication(ad, true); });
        banner_.objects = {strip, label(e, "BannerAdText", "Test ad", kBannerLayer, 1)};
    }
    if (banner_.objects.empty()) return;
    // Laid out every frame: the strip follows the window's width.
    const Camera& cam = *e.mainCamera();
    const Bounds view = cam.viewBounds();
    const float h = float(smartBannerHeight(e.screen())) / cam.pixelsPerUnit();
    const float x = (view.minX + view.maxX) * 0.5f, y = view.minY + h * 0.5f;
    put(e, banner_.objects[0], x, y, view.width(), h);
    put(e, banner_.objects[1], x, y, 1, 1);
    e.component<UIText>(banner_.objects[1])->height = h * 0.4f;
}

void SimulatedAdNetwork::syncInterstitial(Engine& e, SimAd* ad) {
    if (refresh(e, interstitial_, ad)) {
        interstitial_.ad = ad;
        // The body takes every tap that misses the close control, so nothing reaches the game.
        ObjectHandle body = shape(e, "InterstitialAd", false, colorOf(*ad), kInterstitialLayer, 0);
        button(e, body, [this, ad] { leaveApplication(ad, false); });
        ObjectHandle close = shape(e, "CloseInterstitialButton", true, {0, 0, 0, 0.55f}, kInterstitialLayer, 2);
        button(e, close, [this, ad] { closeInterstitial(ad); });
        ObjectHandle cross = label(e, "CloseInterstitialText", "X", kInterstitialLayer, 3);
        interstitial_.objects = {body, close, cross, label(e, "InterstitialAdText", "Test ad", kInterstitialLayer, 1)};
    }
    if (interstitial_.objects.empty()) return;
    const Bounds view = e.mainCamera()->viewBounds();
    const float unit = view.height() / 10;  // the layout keeps its proportions on any screen
    const float cx = (view.minX + view.maxX) * 0.5f, cy = (view.minY + view.maxY) * 0.5f;
    const float size = unit * 0.9f, inset = unit * 0.35f + size * 0.5f;
    put(e, interstitial_.objects[0], cx, cy, view.width(), view.height());
    put(e, interstitial_.objects[1], view.maxX - inset, view.maxY - inset, size, size);
    put(e, interstitial_.objects[2], view.maxX - inset, view.maxY - inset, 1, 1);
    put(e, interstitial_.objects[3], cx, cy, 1, 1);
    e.component<UIText>(interstitial_.objects[2])->height = size * 0.5f;
    e.component<UIText>(interstitial_.objects[3])->height = unit * 0.6f;
}

}  // namespace sky

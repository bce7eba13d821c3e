#include "ads/network/GoogleMobileAdsDemoScript.h"

#include <algorithm>

#include "platform/Engine.h"

namespace sky {

NetworkAdsConfig GoogleMobileAdsDemoScript::config;
std::vector<GoogleMobileAdsDemoScript*> GoogleMobileAdsDemoScript::allInstances;

namespace {

using Handler = void (GoogleMobileAdsDemoScript::Handlers::*)(const Ad&, const AdEventArgs&);

// The subscription holds its own share of the handlers, so they live as long as the network
// may call them.
void subscribe(AdEvent& event, const std::shared_ptr<GoogleMobileAdsDemoScript::Handlers>& handlers, Handler h) {
    event.subscribe([handlers, h](const Ad& sender, const AdEventArgs& args) { ((*handlers).*h)(sender, args); });
}

}  // namespace

GoogleMobileAdsDemoScript::~GoogleMobileAdsDemoScript() {
    // Here rather than in the removal step: an engine shut down with the scene still loaded
    // runs no removal steps, and the list must never hold a controller that is gone.
    std::erase(allInstances, this);
}

GoogleMobileAdsDemoScript::Handlers& GoogleMobileAdsDemoScript::handlers() {
    if (!handlers_) handlers_ = std::make_shared<Handlers>(engine().log());
    return *handlers_;
}

void GoogleMobileAdsDemoScript::start() {
    allInstances.push_back(this);
    RequestBanner();
    // Shown at once: the strip appears when the ad has loaded.
    bannerView->show();
}

void GoogleMobileAdsDemoScript::onDestroy() {
    // Hidden, not destroyed: the banner stays in the network; the interstitial is left alone.
    if (bannerView) bannerView->hide();
}

void GoogleMobileAdsDemoScript::RequestBanner() {
    bannerView = engine().adNetwork().createBanner(config.bannerAdUnitId, AdSize::SmartBanner, AdPosition::Bottom);
    handlers();
    subscribe(bannerView->onAdLoaded, handlers_, &Handlers::HandleAdLoaded);
    subscribe(bannerView->onAdFailedToLoad, handlers_, &Handlers::HandleAdFailedToLoad);
    subscribe(bannerView->onAdOpening, handlers_, &Handlers::HandleAdOpened);
    subscribe(bannerView->onAdClosed, handlers_, &Handlers::HandleAdClosed);
    subscribe(bannerView->onAdLeavingApplication, handlers_, &Handlers::HandleAdLeftApplication);
    bannerView->loadAd(createAdRequest());
}

void GoogleMobileAdsDemoScript::RequestInterstitial(AdOccasion occasion) {
    // An earlier interstitial is replaced, not shown or destroyed; its subscriptions stay.
    InterstitialAd* ad = engine().adNetwork().createInterstitial(config.interstitialAdUnitId, occasion);
    handlers().interstitial.store(ad);
    subscribe(ad->onAdLoaded, handlers_, &Handlers::HandleInterstitialLoaded);
    subscribe(ad->onAdFailedToLoad, handlers_, &Handlers::HandleInterstitialFailedToLoad);
    subscribe(ad->onAdOpening, handlers_, &Handlers::HandleInterstitialOpened);
    subscribe(ad->onAdClosed, handlers_, &Handlers::HandleInterstitialClosed);
    subscribe(ad->onAdLeavingApplication, handlers_, &Handlers::HandleInterstitialLeftApplication);
    ad->loadAd(createAdRequest());
}

AdRequest GoogleMobileAdsDemoScript::createAdRequest() {
    // Always in this order, so every request of the game carries the same options.
    const AdTargeting& t = config.targeting;
    AdRequest::Builder b;
    for (const std::string& id : t.testDevices) b.addTestDevice(id);
    for (const std::string& k : t.keywords) b.addKeyword(k);
    if (t.gender) b.setGender(*t.gender);
    if (t.birthday) b.setBirthday(*t.birthday);
    if (t.childDirectedTreatment) b.tagForChildDirectedTreatment(*t.childDirectedTreatment);
    for (const auto& [key, value] : t.extras) b.addExtra(key, value);
    return b.build();
}

// ---- on the network's thread: log lines, and showing a loaded interstitial --------------------

void GoogleMobileAdsDemoScript::Handlers::ShowInterstitial() {
    InterstitialAd* ad = interstitial.load();
    if (ad && ad->isLoaded()) ad->show();
    else log_.write("Interstitial is not ready yet.");
}

void GoogleMobileAdsDemoScript::Handlers::HandleAdLoaded(const Ad&, const AdEventArgs&) {
    log_.write("HandleAdLoaded event received.");
}

void GoogleMobileAdsDemoScript::Handlers::HandleAdFailedToLoad(const Ad&, const AdEventArgs& args) {
    log_.write("HandleFailedToReceiveAd event received with message: " + args.message);
}

void GoogleMobileAdsDemoScript::Handlers::HandleAdOpened(const Ad&, const AdEventArgs&) {
    log_.write("HandleAdOpened event received");
}

void GoogleMobileAdsDemoScript::Handlers::HandleAdClosed(const Ad&, const AdEventArgs&) {
    log_.write("HandleAdClosed event received");
}

void GoogleMobileAdsDemoScript::Handlers::HandleAdLeftApplication(const Ad&, const AdEventArgs&) {
    log_.write("HandleAdLeftApplication event received");
}

void GoogleMobileAdsDemoScript::Handlers::HandleInterstitialLoaded(const Ad&, const AdEventArgs&) {
    log_.write("HandleInterstitialLoaded event received.");
    ShowInterstitial();
}

void GoogleMobileAdsDemoScript::Handlers::HandleInterstitialFailedToLoad(const Ad&, const AdEventArgs& args) {
    log_.write("HandleInterstitialFailedToLoad event received with message: " + args.message);
}

void GoogleMobileAdsDemoScript::Handlers::HandleInterstitialOpened(const Ad&, const AdEventArgs&) {
    log_.write("HandleInterstitialOpened event received");
}

void GoogleMobileAdsDemoScript::Handlers::HandleInterstitialClosed(const Ad&, const AdEventArgs&) {
    log_.write("HandleInterstitialClosed event received");
}

void GoogleMobileAdsDemoScript::Handlers::HandleInterstitialLeftApplication(const Ad&, const AdEventArgs&) {
    log_.write("HandleInterstitialLeftApplication event received");
}

}  // namespace sky

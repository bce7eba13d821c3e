#include "ads/crosspromo/ZebAdsClient.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/storage/Settings.h"
#include "platform/time/LocalTime.h"

namespace sky {

namespace fs = std::filesystem;

ZebAdsClient::Service ZebAdsClient::service;
std::vector<ZebAdsClient::AdRef> ZebAdsClient::thumbAds;
std::vector<ZebAdsClient::AdRef> ZebAdsClient::fullscreenAds;
ZebAdsClient::AdRef ZebAdsClient::currentFullscreenAd;
ZebAdsClient::AfterAdAction ZebAdsClient::currentAfterAdAction;
ZebAdsClient::AdRef ZebAdsClient::currentThumbAd;
ZebAdsClient::RefreshEvent ZebAdsClient::ZebAdsRefresh;

namespace {

constexpr const char* kLastCheckKey = "ZebAds.LastCheckTime";
constexpr const char* kStaging = "Ads.staging";

using nlohmann::json;

json readCatalogue(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Ads.json can't be opened");
    std::stringstream whole;
    whole << in.rdbuf();
    json list;
    try {
        list = json::parse(whole.str());
    } catch (const json::exception& x) {
        throw std::runtime_error(std::string("Ads.json can't be read: ") + x.what());
    }
    if (!list.is_array()) throw std::runtime_error("Ads.json can't be read: it is not a list");
    return list;
}

// Every file under from goes to the same place under to, "Ads.json" last, so the catalogue
// never names a picture that has not arrived yet.
void moveInto(const fs::path& from, const fs::path& to) {
    auto move = [&](const fs::path& file) {
        std::error_code ec;
        const fs::path target = to / file.lexically_relative(from);
        fs::create_directories(target.parent_path(), ec);
        fs::rename(file, target, ec);
        if (ec) throw std::runtime_error(target.filename().string() + ": can't be written (" + ec.message() + ")");
    };
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(from))
        if (!entry.is_directory() && entry.path() != from / "Ads.json") files.push_back(entry.path());
    files.push_back(from / "Ads.json");
    for (const fs::path& file : files) move(file);
}

}  // namespace

// ---- the refresh event ------------------------------------------------------------------------

template <class Change> void ZebAdsClient::RefreshEvent::swapIn(Change change) {
    std::shared_ptr<const List> seen = list_.load();
    for (;;) {
        auto next = std::make_shared<List>(*seen);
        change(*next);
        std::shared_ptr<const List> made = std::move(next);
        if (list_.compare_exchange_weak(seen, made)) return;
    }
}

uint64_t ZebAdsClient::RefreshEvent::add(Listener listener) {
    const uint64_t id = nextId_++;
    swapIn([&](List& l) { l.push_back({id, listener}); });
    return id;
}

void ZebAdsClient::RefreshEvent::remove(uint64_t id) {
    swapIn([&](List& l) { std::erase_if(l, [&](const Entry& e) { return e.id == id; }); });
}

void ZebAdsClient::RefreshEvent::raise() const {
    const std::shared_ptr<const List> list = list_.load();
    for (const Entry& e : *list) e.listener();
}

size_t ZebAdsClient::RefreshEvent::size() const { return list_.load()->size(); }

void ZebAdsClient::RefreshEvent::clear() { list_.store(std::make_shared<const List>()); }

// ---- update check and download ------------------------------------------------------------------

void ZebAdsClient::start() { CheckForUpdates(); }

void ZebAdsClient::onApplicationQuit() {
    transfer_.request.reset();
    isDownloading = false;
}

void ZebAdsClient::CheckForUpdates() {
    Engine& e = engine();
    const std::string stored = e.settings().getString(kLastCheckKey);
    LocalTime last = LocalTime::earliest();
    if (!stored.empty()) {
        if (auto parsed = LocalTime::parse(stored)) {
            last = *parsed;
        } else {
            // Text written under another locale: it counts as never, or no download would ever
            // start again. The next completed download writes the time in today's form.
            e.log().write("ZebAds.LastCheckTime \"" + stored + "\" is not a date and time; checking for ads now");
        }
    }
    const double hours = LocalTime::now().hoursSince(last);
    if (24 - hours <= 0 && !service.baseUrl.empty()) {
        isDownloading = true;
        std::string base = service.baseUrl;
        if (base.ends_with('/')) base.pop_back();
        // Escaped: an app id is one value, and a "&" in it must not add to the query.
        transfer_.request = HttpRequest::get(
            base + "/ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id=" + HttpRequest::escape(ZebAdsAppId),
            service.http);
    }
    if (ZebAdsRefresh.size() == 0) e.log().write("No Zeb Ads Event Listeners");
}

void ZebAdsClient::PollDownload() {
    if (!isDownloading || !transfer_.request) return;
    if (!transfer_.request->poll()) return;
    std::unique_ptr<HttpRequest> done = std::move(transfer_.request);
    isDownloading = false;
    if (!done->error().empty()) {
        engine().log().write("Error while downloading ads = " + done->error());
        engine().log().write("Will try again to download ads in 10 mins");
    } else {
        try {
            handleDownload(done->body());
        } catch (const std::exception& x) {
            engine().log().write(x.what());
            return;
        }
    }
    if (ZebAdsRefresh.size() > 0) ZebAdsRefresh.raise();
}

void ZebAdsClient::handleDownload(const std::vector<unsigned char>& body) {
    Engine& e = engine();
    const fs::path dir = e.dataDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Written beside the old archive and moved over it: a crash or a full disk never leaves
    // a half-written "Ads.zip".
    const fs::path zip = dir / "Ads.zip", part = dir / "Ads.zip.part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        if (!out.flush()) {
            out.close();
            fs::remove(part, ec);
            throw std::runtime_error("Ads.zip can't be written");
        }
    }
    fs::rename(part, zip, ec);
    if (ec) throw std::runtime_error("Ads.zip can't be written (" + ec.message() + ")");
    // Unpacked beside the catalogue in use and moved over it only once its "Ads.json" reads
    // as a list: a broken catalogue leaves the previous one showing.
    const fs::path staging = dir / kStaging;
    fs::remove_all(staging, ec);
    fs::create_directory(staging, ec);
    struct Cleanup {
        const fs::path& folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{staging};
    unpackZip(
        zip, staging, [](std::string_view name) { std::cout << name << '\n'; }, service.unpack);
    std::cout.flush();
    readCatalogue(staging / "Ads.json");
    moveInto(staging, dir);
    // Stored only once the catalogue is unpacked: a damaged archive is fetched again at the
    // next check instead of standing for a whole day.
    e.settings().setString(kLastCheckKey, LocalTime::now().toText());
    e.settings().save();
    e.log().write("Will check again for ad updates in 24 hours");
}

// ---- the queues ----------------------------------------------------------------------------------

namespace {

std::string text(const json& ad, const char* key) {
    auto it = ad.find(key);
    return it != ad.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An integer, as a number or as numeric text; anything else reads as 0.
int32_t integer(const json& ad, const char* key) {
    auto it = ad.find(key);
    if (it == ad.end()) return 0;
    if (it->is_number_integer()) {
        const auto v = it->get<int64_t>();
        return v >= INT32_MIN && v <= INT32_MAX ? int32_t(v) : 0;
    }
    if (!it->is_string()) return 0;
    const std::string& s = it->get_ref<const std::string&>();
    size_t b = s.find_first_not_of(" \t"), end = s.find_last_not_of(" \t");
    if (b == std::string::npos) return 0;
    const char* first = s.data() + b;
    const char* last = s.data() + end + 1;
    if (*first == '+') ++first;
    int32_t v = 0;
    auto [ptr, err] = std::from_chars(first, last, v);
    return err == std::errc() && ptr == last ? v : 0;
}

std::vector<ZebAdsClient::AdRef> readQueue(Engine& e, AdType type) {
    const json list = readCatalogue(e.dataDir() / "Ads.json");
    std::vector<ZebAdsClient::AdRef> out;
    for (const json& ad : list) {
        if (!ad.is_object() || integer(ad, "AdvertType") != int32_t(type)) continue;
        auto info = std::make_shared<AdInfo>();
        info->appName = text(ad, "AppName");
        info->adType = type;
        info->adUrl = text(ad, "AppUrl");
        const std::string image = text(ad, "Image");
        info->imageFilename = image.substr(image.rfind('/') + 1);
        info->width = integer(ad, "ImageWidth");
        info->height = integer(ad, "ImageHeight");
        out.push_back(std::move(info));
    }
    return out;
}

bool catalogueThere(Engine& e) {
    std::error_code ec;
    return fs::is_regular_file(e.dataDir() / "Ads.json", ec);
}

ZebAdsClient::AdRef takeFirst(std::vector<ZebAdsClient::AdRef>& queue) {
    if (queue.empty()) return nullptr;
    ZebAdsClient::AdRef first = std::move(queue.front());
    queue.erase(queue.begin());
    return first;
}

}  // namespace

void ZebAdsClient::PopulateThumbAdList(Engine& e) {
    if (catalogueThere(e)) thumbAds = readQueue(e, AdType::Thumb);
}

void ZebAdsClient::PopulateFullscreenAdList(Engine& e) {
    if (catalogueThere(e)) fullscreenAds = readQueue(e, AdType::Fullscreen);
}

ZebAdsClient::AdRef ZebAdsClient::GetThumbAd(Engine& e) {
    if (thumbAds.empty()) PopulateThumbAdList(e);
    if (AdRef ad = takeFirst(thumbAds)) return ad;
    e.log().write("No thumb ad available");
    return nullptr;
}

ZebAdsClient::AdRef ZebAdsClient::GetFullscreenAd(Engine& e) {
    if (fullscreenAds.empty()) PopulateFullscreenAdList(e);
    return takeFirst(fullscreenAds);
}

void ZebAdsClient::ShowFullScreenAd(Engine& e, AfterAdAction afterAdAction) {
    currentFullscreenAd = GetFullscreenAd(e);
    currentAfterAdAction = std::move(afterAdAction);
    if (currentFullscreenAd) {
        e.loadScene("ZebFullScreenAd", LoadMode::Additive);
        return;
    }
    e.log().write("No fullscreen ad available");
    if (currentAfterAdAction) currentAfterAdAction(false);
}

void ZebAdsClient::ConfirmThumbAd(Engine& e, AdRef adInfo) {
    if (currentThumbAd) return;
    currentThumbAd = std::move(adInfo);
    if (currentThumbAd) e.loadScene("ZebAdsConfirm", LoadMode::Additive);
}

void ZebAdsClient::resetStatics() {
    thumbAds.clear();
    fullscreenAds.clear();
    currentFullscreenAd.reset();
    currentAfterAdAction = {};
    currentThumbAd.reset();
    ZebAdsRefresh.clear();
}

}  // namespace sky

#include "ads/crosspromo/ZebAdsClient.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/storage/DataFiles.h"
#include "platform/storage/FolderSwap.h"
#include "platform/storage/SafeFolder.h"
#include "platform/storage/Settings.h"
#include "platform/text/Printable.h"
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
constexpr const char* kCatalogue = "Ads.json";

using nlohmann::json;

json parseCatalogue(const std::string& text) {
    json list;
    try {
        // A list of flat records: nothing real nests deeper than this, and a file that does
        // (128,000 brackets fit in the size limit) costs time to build and to free.
        constexpr int kMaxDepth = 8;
        list = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw std::runtime_error("Ads.json can't be read: it nests deeper than a catalogue does");
            return true;
        });
    } catch (const json::exception& x) {
        throw std::runtime_error(printable(std::string("Ads.json can't be read: ") + x.what()));
    }
    if (!list.is_array()) throw std::runtime_error("Ads.json can't be read: it is not a list");
    return list;
}

json readCatalogue(const SafeFolder& folder, const std::string& rel) {
    uint64_t size = 0;
    if (folder.kind(rel, &size) != SafeFolder::Kind::File) throw std::runtime_error("The catalogue has no Ads.json");
    if (size > ZebAdsClient::kMaxCatalogueJsonBytes)
        throw std::runtime_error("Ads.json is " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(ZebAdsClient::kMaxCatalogueJsonBytes) + " a catalogue may have");
    return parseCatalogue(folder.readFile(rel, ZebAdsClient::kMaxCatalogueJsonBytes));
}

std::string text(const json& ad, const char* key) {
    auto it = ad.find(key);
    return it != ad.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Image" may be a name, a path or a web address: the file is what follows its last "/".
std::string imageFileName(const std::string& image) { return image.substr(image.rfind('/') + 1); }

// Where the catalogue lives in the data folder, and how it is switched.
SwapOptions catalogueSwap() {
    SwapOptions o;
    o.record = dataFiles::kAdsRecord;
    o.lock = dataFiles::kAdsLock;
    o.staging = dataFiles::kAdsStaging;
    o.backup = dataFiles::kAdsBackup;
    o.keyFile = kCatalogue;
    o.isReserved = dataFiles::isGameFile;
    // A folder from before records were kept: its catalogue is Ads.json and the pictures it names.
    o.unrecorded = [](const SafeFolder& folder) {
        FileSet set;
        if (folder.kind(kCatalogue) != SafeFolder::Kind::File) return set;
        set[kCatalogue] = {};
        try {
            for (const json& ad : readCatalogue(folder, kCatalogue)) {
                if (!ad.is_object()) continue;
                const std::string name = imageFileName(text(ad, "Image"));
                if (auto clean = normalisedEntryName(name); clean && !clean->empty() && !dataFiles::isGameFile(*clean))
                    set[*clean] = {};
            }
        } catch (const std::exception&) {
            // An unreadable old catalogue: its Ads.json is all we know of it.
        }
        return set;
    };
    return o;
}

}  // namespace

struct ZebAdsClient::Install {
    enum class Stage { Writing, Unpacking, Switching };
    std::unique_ptr<FolderSwap> swap;
    std::vector<unsigned char> body;
    size_t written = 0;
    int out = -1;  // the archive as it is written, in the working folder
    Stage stage = Stage::Writing;
    std::unique_ptr<ZipUnpacker> unpacker;
    std::optional<std::string> checkTimeBefore;  // set once the new check time is stored

    ~Install() {
        unpacker.reset();
        if (out >= 0) ::close(out);
        swap.reset();  // puts the old catalogue back unless the new one is in
    }
};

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

// ---- update check and download ------------------------------------------------------------------

void ZebAdsClient::start() {
    settleCatalogue(engine());
    CheckForUpdates();
}

void ZebAdsClient::onApplicationQuit() {
    transfer_.request.reset();
    isDownloading = false;
    abandonInstall();
}

void ZebAdsClient::onDestroy() { abandonInstall(); }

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
            e.log().write("ZebAds.LastCheckTime \"" + printable(stored, 64) + "\" is not a date and time; checking for ads now");
        }
    }
    const double hours = LocalTime::now().hoursSince(last);
    if (24 - hours <= 0 && !service.baseUrl.empty() && !transfer_.install) {
        isDownloading = true;
        std::string base = service.baseUrl;
        if (base.ends_with('/')) base.pop_back();
        // The id is the publisher's own setting, checked when the configuration is read to hold
        // nothing that would change the query: it goes in as it is.
        transfer_.request = HttpRequest::get(
            base + "/ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id=" + ZebAdsAppId, service.http);
    }
    if (ZebAdsRefresh.size() == 0) e.log().write("No Zeb Ads Event Listeners");
}

void ZebAdsClient::PollDownload() {
    if (isDownloading && transfer_.request) {
        if (!transfer_.request->poll()) return;
        std::unique_ptr<HttpRequest> done = std::move(transfer_.request);
        isDownloading = false;
        if (!done->error().empty()) {
            engine().log().write("Error while downloading ads = " + done->error());
            engine().log().write("Will try again to download ads in 10 mins");
            if (ZebAdsRefresh.size() > 0) ZebAdsRefresh.raise();
            return;
        }
        try {
            beginInstall(done->takeBody());
        } catch (const std::exception& x) {
            transfer_.install.reset();
            engine().log().write(printable(x.what()));
            return;
        }
    }
    if (!transfer_.install) return;
    try {
        if (!stepInstall()) return;
    } catch (const std::exception& x) {
        transfer_.install.reset();
        engine().log().write(printable(x.what()));
        return;
    }
    transfer_.install.reset();
    engine().log().write("Will check again for ad updates in 24 hours");
    if (ZebAdsRefresh.size() > 0) ZebAdsRefresh.raise();
}

void ZebAdsClient::beginInstall(std::vector<unsigned char> body) {
    auto job = std::make_shared<Install>();
    // One copy of the game installs at a time; a second one that finds the lock taken leaves
    // the catalogue to the first and asks again at its next check.
    try {
        job->swap = std::make_unique<FolderSwap>(engine().dataDir(), catalogueSwap());
    } catch (const FolderSwap::Busy&) {
        throw std::runtime_error("Another copy of the game is installing ads; this download is left to it");
    }
    job->body = std::move(body);
    // Written in the working folder and moved over the old archive: a crash or a full disk
    // never leaves a half-written "Ads.zip".
    const std::string part = job->swap->stagingName() + "/" + dataFiles::kAdsArchive + ".part";
    job->out = ::openat(job->swap->folder().fd(), part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (job->out < 0) throw std::runtime_error("Ads.zip can't be written (" + std::string(std::strerror(errno)) + ")");
    transfer_.install = std::move(job);
}

bool ZebAdsClient::stepInstall() {
    Install& job = *transfer_.install;
    Engine& e = engine();
    const SafeFolder& folder = job.swap->folder();
    const std::string staging = job.swap->stagingName();
    if (job.stage == Install::Stage::Writing) {
        const size_t n = std::min<size_t>(job.body.size() - job.written, kWriteBytesPerFrame);
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::write(job.out, job.body.data() + job.written + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw std::runtime_error("Ads.zip can't be written (" + std::string(std::strerror(w < 0 ? errno : EIO)) + ")");
            done += size_t(w);
        }
        job.written += n;
        if (job.written < job.body.size()) return false;
        const bool closed = ::close(job.out) == 0;
        job.out = -1;
        if (!closed || !folder.move(staging + "/" + dataFiles::kAdsArchive + ".part", dataFiles::kAdsArchive))
            throw std::runtime_error("Ads.zip can't be written (" + std::string(std::strerror(errno)) + ")");
        job.body = {};
        // Stored before the unpack: an archive that fails to unpack is not fetched again until
        // tomorrow, so a server stuck on a broken one is asked once a day, not at every screen.
        // A copy killed while unpacking was no fault of the archive's: the next start asks again.
        job.checkTimeBefore = e.settings().getString(kLastCheckKey);
        e.settings().setString(kLastCheckKey, LocalTime::now().toText());
        e.settings().save();
        job.unpacker = std::make_unique<ZipUnpacker>(folder.path() / dataFiles::kAdsArchive, job.swap->staging(), service.unpack);
        for (const UnpackedEntry& entry : job.unpacker->entries())
            if (entry.path == kCatalogue && entry.size > kMaxCatalogueJsonBytes)
                throw std::runtime_error("Ads.json is " + std::to_string(entry.size) + " bytes, more than the " +
                                         std::to_string(kMaxCatalogueJsonBytes) + " a catalogue may have");
        job.stage = Install::Stage::Unpacking;
        return false;
    }
    if (job.stage == Install::Stage::Unpacking) {
        const bool unpacked = job.unpacker->step(kUnpackBytesPerFrame, [](std::string_view name) {
            std::cout << printable(name, 256) << '\n';
        });
        std::cout.flush();
        if (!unpacked) return false;
        // The new catalogue counts only once its Ads.json reads as a list.
        readCatalogue(folder, staging + "/" + kCatalogue);
        FileSet next;
        for (const UnpackedEntry& entry : job.unpacker->entries())
            if (!entry.passedOver && !entry.folder) next[entry.path] = {entry.crc, entry.size, true};
        job.unpacker.reset();
        job.swap->prepared(next);
        dropChangedRecords(job.swap->current(), next);
        job.stage = Install::Stage::Switching;
        return false;
    }
    // A slice of moves a frame; in between the folder holds no catalogue at all, never a mixed
    // one. On a failure the old catalogue stands as it was.
    if (!job.swap->step(kSwitchMovesPerFrame)) return false;
    job.checkTimeBefore.reset();
    return true;
}

void ZebAdsClient::dropChangedRecords(const FileSet& before, const FileSet& next) {
    // A record still queued from the old catalogue must not draw a new picture of the same
    // name: records whose picture changes or goes are dropped before anything moves, and the
    // queue reads the new file.
    auto changed = [&](const AdRef& ad) {
        auto was = before.find(ad->imageFilename);
        if (was == before.end()) return false;
        auto now = next.find(ad->imageFilename);
        return now == next.end() || !was->second.known || !(was->second == now->second);
    };
    std::erase_if(thumbAds, changed);
    std::erase_if(fullscreenAds, changed);
}

void ZebAdsClient::abandonInstall() {
    if (!transfer_.install) return;
    // Cut short by the game, not by the archive: the catalogue is asked for again next time.
    if (transfer_.install->checkTimeBefore) {
        Settings& settings = engine().settings();
        if (transfer_.install->checkTimeBefore->empty()) settings.deleteKey(kLastCheckKey);
        else settings.setString(kLastCheckKey, *transfer_.install->checkTimeBefore);
        settings.save();
    }
    transfer_.install.reset();
}

void ZebAdsClient::settleCatalogue(Engine& e) {
    runLoggingErrors(e, [&] {
        switch (FolderSwap::settle(e.dataDir(), catalogueSwap())) {
            case FolderSwap::Found::Finished:
                // A copy stopped in the middle of a switch: the new catalogue is in now, and
                // records queued from the old one may name pictures it replaced.
                thumbAds.clear();
                fullscreenAds.clear();
                break;
            case FolderSwap::Found::Dropped:
                // A copy stopped while writing or unpacking: the old catalogue stands, and the
                // archive was not at fault, so the next check asks for it again.
                if (!e.settings().getString(kLastCheckKey).empty()) {
                    e.settings().deleteKey(kLastCheckKey);
                    e.settings().save();
                }
                break;
            case FolderSwap::Found::Nothing:
            case FolderSwap::Found::Busy:
                break;
        }
    });
}

void ZebAdsClient::checkCatalogueJson(const fs::path& file) {
    readCatalogue(SafeFolder(file.parent_path().empty() ? fs::path(".") : file.parent_path(), false), file.filename().string());
}

// ---- the queues ----------------------------------------------------------------------------------

namespace {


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

std::vector<ZebAdsClient::AdRef> readQueue(const SafeFolder& folder, AdType type) {
    const json list = readCatalogue(folder, kCatalogue);
    std::vector<ZebAdsClient::AdRef> out;
    for (const json& ad : list) {
        if (!ad.is_object() || integer(ad, "AdvertType") != int32_t(type)) continue;
        auto info = std::make_shared<AdInfo>();
        // Shown in the install question: a name beyond any real one is cut, not laid out whole.
        info->appName = cutWithEllipsis(text(ad, "AppName"), ZebAdsClient::kMaxAppNameChars);
        info->adType = type;
        info->adUrl = text(ad, "AppUrl");
        info->imageFilename = imageFileName(text(ad, "Image"));
        info->width = integer(ad, "ImageWidth");
        info->height = integer(ad, "ImageHeight");
        out.push_back(std::move(info));
    }
    return out;
}

ZebAdsClient::AdRef takeFirst(std::vector<ZebAdsClient::AdRef>& queue) {
    if (queue.empty()) return nullptr;
    ZebAdsClient::AdRef first = std::move(queue.front());
    queue.erase(queue.begin());
    return first;
}

}  // namespace

void ZebAdsClient::PopulateThumbAdList(Engine& e) { populate(e, thumbAds, AdType::Thumb); }

void ZebAdsClient::PopulateFullscreenAdList(Engine& e) { populate(e, fullscreenAds, AdType::Fullscreen); }

void ZebAdsClient::populate(Engine& e, std::vector<AdRef>& queue, AdType type) {
    std::error_code ec;
    if (!fs::is_directory(e.dataDir(), ec)) return;
    auto there = [&] { return SafeFolder(e.dataDir(), false).kind(kCatalogue) == SafeFolder::Kind::File; };
    // No catalogue may mean a copy stopped in the middle of a switch: it is finished first.
    if (!there()) settleCatalogue(e);
    if (there()) queue = readQueue(SafeFolder(e.dataDir(), false), type);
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

}  // namespace sky

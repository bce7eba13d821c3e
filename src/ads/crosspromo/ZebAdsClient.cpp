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

#include "platform/storage/RegularFile.h"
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
// What the last install put in the data folder, a line a file ("CRC SIZE PATH"): the next one
// removes what it no longer uses and knows which pictures changed.
constexpr const char* kManifest = "Ads.files";
// Held while one copy of the game installs; the system drops it with the process, so a copy
// that was killed never leaves a stale lock behind.
constexpr const char* kLock = "Ads.lock";
// A record of the most entries a catalogue may have, with long names, is a few tens of KB.
constexpr size_t kMaxManifestBytes = 1 << 20;

using nlohmann::json;

json readCatalogue(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("The catalogue has no Ads.json");
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) throw std::runtime_error("Ads.json can't be read (" + ec.message() + ")");
    if (size > ZebAdsClient::kMaxCatalogueJsonBytes)
        throw std::runtime_error("Ads.json is " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(ZebAdsClient::kMaxCatalogueJsonBytes) + " a catalogue may have");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Ads.json can't be opened");
    std::stringstream whole;
    whole << in.rdbuf();
    json list;
    try {
        // A list of flat records: nothing real nests deeper than this, and a file that does
        // (128,000 brackets fit in the size limit) costs time to build and to free.
        constexpr int kMaxDepth = 8;
        list = json::parse(whole.str(), [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw std::runtime_error("Ads.json can't be read: it nests deeper than a catalogue does");
            return true;
        });
    } catch (const json::exception& x) {
        throw std::runtime_error(printable(std::string("Ads.json can't be read: ") + x.what()));
    }
    if (!list.is_array()) throw std::runtime_error("Ads.json can't be read: it is not a list");
    return list;
}

std::string text(const json& ad, const char* key) {
    auto it = ad.find(key);
    return it != ad.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Image" may be a name, a path or a web address: the file is what follows its last "/".
std::string imageFileName(const std::string& image) { return image.substr(image.rfind('/') + 1); }

struct FileMark {
    uint32_t crc = 0;
    uint64_t size = 0;
    bool known = false;  // false: no mark was kept, so the file counts as changed
    bool operator==(const FileMark&) const = default;
};
using Manifest = std::map<std::string, FileMark>;

// The files of the catalogue in use. A folder from before manifests were kept has none: its
// catalogue is Ads.json and the pictures it names.
Manifest readManifest(const fs::path& dir) {
    Manifest m;
    auto keep = [&](const std::string& path, FileMark mark) {
        if (auto clean = normalisedEntryName(path); clean && !clean->empty() && !ZebAdsClient::isGameFile(*clean))
            m[*clean] = mark;
    };
    // A pipe in its place must not hang the install: it counts as no record.
    std::string unread;
    if (const auto text = readRegularFile(dir / kManifest, kMaxManifestBytes, unread)) {
        std::istringstream in(*text);
        uint32_t crc;
        uint64_t size;
        std::string path;
        while (in >> crc >> size && std::getline(in >> std::ws, path)) keep(path, {crc, size, true});
        return m;
    }
    std::error_code ec;
    if (!fs::is_regular_file(dir / "Ads.json", ec)) return m;
    m["Ads.json"] = {};
    try {
        for (const json& ad : readCatalogue(dir / "Ads.json"))
            if (ad.is_object()) keep(imageFileName(text(ad, "Image")), {});
    } catch (const std::exception&) {
        // An unreadable old catalogue: its Ads.json is all we know of it.
    }
    return m;
}

void writeManifest(const fs::path& dir, const Manifest& m) {
    const fs::path part = dir / (std::string(kManifest) + ".part");
    {
        std::ofstream out(part, std::ios::trunc);
        for (const auto& [path, mark] : m) out << mark.crc << ' ' << mark.size << ' ' << path << '\n';
        if (!out.flush()) throw std::runtime_error(std::string(kManifest) + " can't be written");
    }
    std::error_code ec;
    fs::rename(part, dir / kManifest, ec);
    if (ec) throw std::runtime_error(std::string(kManifest) + " can't be written (" + ec.message() + ")");
}

// A name for this copy's own files of one install, so two copies never share one.
std::string uniqueTag() {
    static std::atomic<unsigned> serial{0};
    return std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

void moveOrThrow(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) throw std::runtime_error(printable(to.filename().string(), 256) + ": can't be written (" + ec.message() + ")");
}

// Removes the folders under `root` on the way up from `path` while they are empty.
void pruneEmptyParents(const fs::path& root, fs::path path) {
    std::error_code ec;
    for (path = path.parent_path(); path != root && path.string().size() > root.string().size(); path = path.parent_path())
        if (!fs::is_directory(path, ec) || !fs::is_empty(path, ec) || !fs::remove(path, ec)) break;
}

}  // namespace

bool ZebAdsClient::isGameFile(std::string_view path) {
    std::string first(path.substr(0, path.find('/')));
    // "settings.db." and "SETTINGS.DB " are settings.db on some file systems.
    while (!first.empty() && (first.back() == '.' || first.back() == ' ')) first.pop_back();
    for (char& c : first) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* own : {"settings.db", "skypop.log", "analytics.jsonl", "ads.zip", "ads.staging", "ads.old", "ads.files",
                            "ads.lock"})
        if (first.starts_with(own)) return true;
    return false;
}

struct ZebAdsClient::Install {
    enum class Stage { Writing, Unpacking, Switching, Cleaning };
    struct Move {
        fs::path from, to;
        bool aside;  // an old file going out of the way, rather than a new one going in
    };
    fs::path dir, staging, backup, zipPart;
    std::vector<unsigned char> body;
    size_t written = 0;
    std::FILE* out = nullptr;
    int lock = -1;
    Stage stage = Stage::Writing;
    std::unique_ptr<ZipUnpacker> unpacker;
    std::optional<std::string> checkTimeBefore;  // set once the new check time is stored
    Manifest next;
    std::vector<Move> moves;  // the switch, in order
    size_t movesMade = 0;
    std::vector<fs::path> leftovers;  // the old catalogue's files, removed once the new one is in

    // Puts everything the switch moved back where it was.
    void undoMoves() {
        std::error_code ec;
        for (size_t k = movesMade; k-- > 0;) {
            const Move& m = moves[k];
            if (!fs::exists(fs::symlink_status(m.to, ec))) continue;  // nothing stood there
            fs::create_directories(m.from.parent_path(), ec);
            fs::rename(m.to, m.from, ec);
        }
        movesMade = 0;
    }

    ~Install() {
        unpacker.reset();
        if (out) std::fclose(out);
        if (stage == Stage::Switching) undoMoves();
        std::error_code ec;
        if (!zipPart.empty()) fs::remove(zipPart, ec);
        if (!staging.empty()) fs::remove_all(staging, ec);
        if (!backup.empty() && stage != Stage::Cleaning) fs::remove_all(backup, ec);
        if (lock >= 0) ::close(lock);  // also lets the lock go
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

void ZebAdsClient::start() { CheckForUpdates(); }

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
    job->dir = engine().dataDir();
    std::error_code ec;
    fs::create_directories(job->dir, ec);
    // One copy of the game installs at a time; a second one that finds the lock taken leaves
    // the catalogue to the first and asks again at its next check.
    job->lock = ::open((job->dir / kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (job->lock < 0) throw std::runtime_error(std::string(kLock) + " can't be opened (" + std::strerror(errno) + ")");
    if (::flock(job->lock, LOCK_EX | LOCK_NB) != 0)
        throw std::runtime_error("Another copy of the game is installing ads; this download is left to it");
    // Holding the lock, anything of an install is a leftover of a copy that stopped half-way.
    for (const auto& entry : fs::directory_iterator(job->dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Ads.staging") || name.starts_with("Ads.old") ||
            (name.starts_with("Ads.zip.") && name.ends_with(".part")))
            fs::remove_all(entry.path(), ec);
    }
    const std::string tag = uniqueTag();
    job->staging = job->dir / ("Ads.staging." + tag);
    job->backup = job->dir / ("Ads.old." + tag);
    job->zipPart = job->dir / ("Ads.zip." + tag + ".part");
    job->body = std::move(body);
    // Written beside the old archive and moved over it: a crash or a full disk never leaves a
    // half-written "Ads.zip".
    job->out = std::fopen(job->zipPart.c_str(), "wb");
    if (!job->out) throw std::runtime_error("Ads.zip can't be written");
    transfer_.install = std::move(job);
}

bool ZebAdsClient::stepInstall() {
    Install& job = *transfer_.install;
    Engine& e = engine();
    if (job.stage == Install::Stage::Writing) {
        const size_t n = std::min<size_t>(job.body.size() - job.written, kWriteBytesPerFrame);
        if (n > 0 && std::fwrite(job.body.data() + job.written, 1, n, job.out) != n)
            throw std::runtime_error("Ads.zip can't be written");
        job.written += n;
        if (job.written < job.body.size()) return false;
        const bool closed = std::fclose(job.out) == 0;
        job.out = nullptr;
        if (!closed) throw std::runtime_error("Ads.zip can't be written");
        std::error_code ec;
        fs::rename(job.zipPart, job.dir / "Ads.zip", ec);
        if (ec) throw std::runtime_error("Ads.zip can't be written (" + ec.message() + ")");
        job.zipPart.clear();
        job.body = {};
        // Stored before the unpack: an archive that fails to unpack is not fetched again until
        // tomorrow, so a server stuck on a broken one is asked once a day, not at every screen.
        job.checkTimeBefore = e.settings().getString(kLastCheckKey);
        e.settings().setString(kLastCheckKey, LocalTime::now().toText());
        e.settings().save();
        fs::create_directory(job.staging, ec);
        if (ec) throw std::runtime_error("The catalogue can't be unpacked (" + ec.message() + ")");
        job.unpacker = std::make_unique<ZipUnpacker>(job.dir / "Ads.zip", job.staging, service.unpack);
        for (const UnpackedEntry& entry : job.unpacker->entries())
            if (entry.path == "Ads.json" && entry.size > kMaxCatalogueJsonBytes)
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
        readCatalogue(job.staging / "Ads.json");
        for (const UnpackedEntry& entry : job.unpacker->entries())
            if (!entry.passedOver && !entry.folder) job.next[entry.path] = {entry.crc, entry.size, true};
        job.unpacker.reset();
        planSwitch(job);
        job.stage = Install::Stage::Switching;
        return false;
    }
    if (job.stage == Install::Stage::Switching) {
        // A slice of moves a frame; Ads.json went aside first and comes in last, so in between
        // the folder holds no catalogue at all, never a mixed one. On a failure every move made
        // is undone and the old catalogue stands as it was.
        try {
            for (size_t n = 0; n < kSwitchMovesPerFrame && job.movesMade < job.moves.size(); ++n) {
                const Install::Move& m = job.moves[job.movesMade];
                std::error_code ec;
                // What to move aside was planned up front; it may have gone since with a
                // folder emptied on the way.
                if (m.aside && !fs::exists(fs::symlink_status(m.from, ec))) {
                    ++job.movesMade;
                    continue;
                }
                moveOrThrow(m.from, m.to);
                ++job.movesMade;
                if (m.aside) pruneEmptyParents(job.dir, m.from);
            }
            if (job.movesMade < job.moves.size()) return false;
            writeManifest(job.dir, job.next);
        } catch (...) {
            job.undoMoves();
            throw;
        }
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(job.backup, ec))
            if (!entry.is_directory()) job.leftovers.push_back(entry.path());
        job.stage = Install::Stage::Cleaning;
        return false;
    }
    // The new catalogue is in place: what the old one left is removed a slice at a time.
    std::error_code ec;
    for (size_t n = 0; n < kSwitchMovesPerFrame && !job.leftovers.empty(); ++n) {
        fs::remove(job.leftovers.back(), ec);
        job.leftovers.pop_back();
    }
    if (!job.leftovers.empty()) return false;
    fs::remove_all(job.backup, ec);
    job.checkTimeBefore.reset();
    return true;
}

void ZebAdsClient::planSwitch(Install& job) {
    const Manifest before = readManifest(job.dir);
    std::set<std::string> planned;
    std::error_code ec;
    auto aside = [&](const std::string& path) {
        if (isGameFile(path) || !planned.insert(path).second) return;
        if (fs::exists(fs::symlink_status(job.dir / path, ec))) job.moves.push_back({job.dir / path, job.backup / path, true});
    };
    // The old catalogue's files, Ads.json first, and whatever stands where a new file goes.
    aside("Ads.json");
    for (const auto& [path, mark] : before) aside(path);
    for (const auto& [path, mark] : job.next) {
        // A file where the new one needs a folder ("pic" before "pic/a.png") is in the way too.
        for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path()) {
            const auto st = fs::symlink_status(job.dir / up, ec);
            if (fs::exists(st) && !fs::is_directory(st)) aside(up.string());
        }
        aside(path);
    }
    for (const auto& [path, mark] : job.next)
        if (path != "Ads.json") job.moves.push_back({job.staging / path, job.dir / path, false});
    job.moves.push_back({job.staging / "Ads.json", job.dir / "Ads.json", false});

    // A record still queued from the old catalogue must not draw a new picture of the same
    // name: records whose picture changes or goes are dropped before anything moves, and the
    // queue reads the new file.
    auto changed = [&](const AdRef& ad) {
        auto was = before.find(ad->imageFilename);
        if (was == before.end()) return false;
        auto now = job.next.find(ad->imageFilename);
        return now == job.next.end() || !was->second.known || !(was->second == now->second);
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

void ZebAdsClient::checkCatalogueJson(const fs::path& file) { readCatalogue(file); }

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

std::vector<ZebAdsClient::AdRef> readQueue(Engine& e, AdType type) {
    const json list = readCatalogue(e.dataDir() / "Ads.json");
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

}  // namespace sky

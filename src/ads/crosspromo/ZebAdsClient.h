#pragma once
// The cross-promotion catalogue client. Created with its scene, it downloads the publisher's
// catalogue when the last download is 24 hours old, unpacks it into the data folder and tells
// the ad views through ZebAdsRefresh. Its static part (the two queues, the ads on screen, the
// refresh event) is shared by the ad views of every scene for the whole process.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/crosspromo/AdInfo.h"
#include "platform/archive/ZipUnpacker.h"
#include "platform/Engine.h"
#include "platform/net/HttpRequest.h"
#include "platform/object/AtomicShared.h"
#include "platform/object/Component.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/FolderSwap.h"
#include "platform/text/Printable.h"

namespace sky {

class ZebAdsClient final : public ComponentOf<ZebAdsClient> {
public:
    using AdType = sky::AdType;
    using AdInfo = sky::AdInfo;
    using AdRef = std::shared_ptr<AdInfo>;
    using AfterAdAction = std::function<void(bool)>;

    // An event without arguments whose listeners sit in an immutable list: adding or removing
    // one builds a new list and swaps it in with compare-and-swap, retrying when another change
    // came first. A raise calls the list it read, so a listener may remove itself meanwhile.
    class RefreshEvent {
    public:
        using Listener = std::function<void()>;
        uint64_t add(Listener listener);
        void remove(uint64_t id);
        void raise() const;
        size_t size() const;

    private:
        friend struct ZebAdsClientTestAccess;
        struct Entry {
            uint64_t id;
            Listener listener;
        };
        using List = std::vector<Entry>;
        template <class Change> void swapIn(Change change);
        AtomicShared<const List> list_{std::make_shared<const List>()};
        std::atomic<uint64_t> nextId_{1};
    };

    // Where the service is and how patient to be with it: set once from the configuration.
    struct Service {
        std::string baseUrl;  // scheme and host; empty: nothing is downloaded
        std::string appId;    // what the scenes set as ZebAdsAppId
        HttpOptions http;
        // A real catalogue is a handful of ads; these leave plenty of room and keep a phone's
        // memory and frame time safe from what arrives. The data folder holds the game's own
        // files too: a catalogue never writes over them.
        UnpackLimits unpack{.isReserved = dataFiles::isGameFile};
    };
    static Service service;

    std::string ZebAdsAppId;
    bool isDownloading = false;

    static std::vector<AdRef> thumbAds;
    static std::vector<AdRef> fullscreenAds;
    static AdRef currentFullscreenAd;
    static AfterAdAction currentAfterAdAction;
    static AdRef currentThumbAd;
    static RefreshEvent ZebAdsRefresh;

    // Each limit a real catalogue stays far below. Ads.json is read whole and parsed within
    // one frame, at every queue refill: 256 KB parses in a few milliseconds.
    static constexpr uint64_t kMaxCatalogueJsonBytes = 256 * 1024;
    static constexpr size_t kMaxAppNameChars = 256;  // longer names are cut, with an ellipsis
    // How much of a catalogue one frame writes and unpacks.
    static constexpr uint64_t kWriteBytesPerFrame = 1 << 20;
    static constexpr uint64_t kUnpackBytesPerFrame = 512 * 1024;
    static constexpr size_t kSwitchMovesPerFrame = 32;  // files moved or removed

    void start() override;
    void update() override { PollDownload(); }
    // Quitting or leaving the scene drops a running download without waiting, and an install
    // under way is undone: nothing of it stays.
    void onApplicationQuit() override;
    void onDestroy() override;

    void CheckForUpdates();
    void PollDownload();
    // Throws std::runtime_error with the reason when the file is no Ads.json the game would
    // install (missing, over kMaxCatalogueJsonBytes, not JSON, nested too deep, not a list):
    // lets a publisher's tool hold a catalogue to the game's own rule.
    static void checkCatalogueJson(const std::filesystem::path& file);

    // Throw std::runtime_error when "Ads.json" is there but can't be read as a list.
    static AdRef GetThumbAd(Engine& e);
    static AdRef GetFullscreenAd(Engine& e);
    static void ShowFullScreenAd(Engine& e, AfterAdAction afterAdAction = {});
    static void ConfirmThumbAd(Engine& e, AdRef adInfo);

private:
    friend struct ZebAdsClientTestAccess;
    static void PopulateThumbAdList(Engine& e);
    static void PopulateFullscreenAdList(Engine& e);
    static void populate(Engine& e, std::vector<AdRef>& queue, AdType type);
    // Finishes or undoes what a copy of the game that stopped half-way through an install
    // left in the data folder, unless a copy is installing now.
    static void settleCatalogue(Engine& e);
    void beginInstall(std::vector<unsigned char> body);
    bool stepInstall();  // true once the catalogue is in place
    void abandonInstall();
    static void dropChangedRecords(const FileSet& before, const FileSet& next);
    struct Install;

    // The download, then the install, which spans frames: the archive written, the check time
    // stored, the archive unpacked beside the catalogue in use, and the two switched.
    // A copy of the client starts without its original's transfer.
    struct Transfer {
        std::unique_ptr<HttpRequest> request;
        std::shared_ptr<Install> install;
        Transfer() = default;
        Transfer(const Transfer&) {}
        Transfer& operator=(const Transfer&) {
            request.reset();
            install.reset();
            return *this;
        }
    };
    Transfer transfer_;
};

// Runs one step of an ad component; an error ends the step and goes to the log, as it would
// for any file, parse or decode error in the game. Its text may carry the catalogue's names:
// escaped and cut like any outside text.
template <class Step> void runLoggingErrors(Engine& e, Step&& step) {
    try {
        step();
    } catch (const std::exception& x) {
        e.log().write(printable(x.what()));
    }
}

}  // namespace sky

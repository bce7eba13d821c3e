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

namespace sky {

class ZebAdsClient : public ComponentOf<ZebAdsClient> {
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
        void clear();

    private:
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
        // The data folder holds the game's own files too: a catalogue never writes over them.
        UnpackLimits unpack{.reservedPrefixes = {"settings.db", "skypop.log", "analytics.jsonl", "Ads.zip", "Ads.staging"}};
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

    void start() override;
    void update() override { PollDownload(); }
    // Quitting drops a running download without waiting; nothing of it has been written.
    void onApplicationQuit() override;

    void CheckForUpdates();
    void PollDownload();

    // Throw std::runtime_error when "Ads.json" is there but can't be read as a list.
    static AdRef GetThumbAd(Engine& e);
    static AdRef GetFullscreenAd(Engine& e);
    static void ShowFullScreenAd(Engine& e, AfterAdAction afterAdAction = {});
    static void ConfirmThumbAd(Engine& e, AdRef adInfo);

    // A new process's values (tests).
    static void resetStatics();

private:
    static void PopulateThumbAdList(Engine& e);
    static void PopulateFullscreenAdList(Engine& e);
    void handleDownload(const std::vector<unsigned char>& body);

    // A copy of the client starts without its original's transfer.
    struct Transfer {
        std::unique_ptr<HttpRequest> request;
        Transfer() = default;
        Transfer(const Transfer&) {}
        Transfer& operator=(const Transfer&) {
            request.reset();
            return *this;
        }
    };
    Transfer transfer_;
};

// Runs one step of an ad component; an error ends the step and goes to the log, as it would
// for any file, parse or decode error in the game.
template <class Step> void runLoggingErrors(Engine& e, Step&& step) {
    try {
        step();
    } catch (const std::exception& x) {
        e.log().write(x.what());
    }
}

}  // namespace sky

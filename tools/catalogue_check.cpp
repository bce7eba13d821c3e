// Runs a catalogue archive through what the game does with one, with the game's own code: the
// archive's directory against the unpack limits, every entry inflated (an entry that inflates
// past what it declares stops there), Ads.json read as the list the game installs, and every
// picture an ad names read and decoded as the ad views would. A publisher learns here, not on
// a child's tablet, that a catalogue would be refused or that an ad in it would show nothing.
//
// Usage: catalogue_check [--as NAME] ARCHIVE.zip
// Exit 0 when the game takes the catalogue whole, 1 with the reason on stderr when it would
// not, 2 for a wrong command line. --as names the archive in what is said (a publisher checks a
// working copy before it takes the archive's name).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/archive/ZipUnpacker.h"
#include "platform/net/UrlOpener.h"
#include "platform/sdl/Desktop.h"
#include "platform/text/Printable.h"

namespace fs = std::filesystem;
using sky::ZebAdsClient;

namespace {

// A folder of the check's own, gone when the check ends however it ends.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("catalogue_check." + std::to_string(::getpid()));
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Every ad of one kind, as the views get them: the first take refills the queue from Ads.json
// and hands out its head, the rest stays queued.
std::vector<ZebAdsClient::AdRef> allAds(sky::Engine& e, ZebAdsClient::AdRef (*take)(sky::Engine&),
                                        const std::vector<ZebAdsClient::AdRef>& queue) {
    std::vector<ZebAdsClient::AdRef> ads;
    if (auto first = take(e)) ads.push_back(first);
    ads.insert(ads.end(), queue.begin(), queue.end());
    return ads;
}

const char kUsage[] = "usage: catalogue_check [--as NAME] ARCHIVE.zip\n"
                      "Runs a catalogue archive through the game's own checks; exit 0 when the game takes it\n"
                      "whole, 1 with the reason when it would not. --as NAME names the archive in the messages.\n";

// An ad the game would show but could do nothing with: an install question that names no app,
// or a yes that opens nothing (the game opens only http and https addresses).
void checkAd(const sky::AdInfo& ad) {
    const std::string which = ad.appName.empty() ? "the ad with the picture " + ad.imageFilename : "the ad \"" + ad.appName + "\"";
    if (ad.appName.empty()) throw std::runtime_error(which + ": 'AppName' is missing or empty");
    if (!sky::UrlOpener::isWebAddress(ad.adUrl))
        throw std::runtime_error(which + ": 'AppUrl' is not an http or https address ('" + ad.adUrl + "')");
}

void check(const fs::path& archive, const fs::path& folder, const std::string& name) {
    sky::ZipUnpacker unpacker(archive, folder, ZebAdsClient::service.unpack);
    // The game would unpack the rest and simply skip these; a publisher meant them, so a picture
    // or a list that silently never arrives is named here.
    for (const sky::UnpackedEntry& entry : unpacker.entries()) {
        if (entry.passedOver) throw std::runtime_error("the game passes over the entry " + entry.name);
        if (!entry.folder && entry.path.find('/') != std::string::npos)
            throw std::runtime_error("the entry " + entry.name +
                                     " is in a folder; the game reads pictures from the top of the archive only");
    }
    unpacker.step(0, [](std::string_view) {});
    ZebAdsClient::checkCatalogueJson(folder / "Ads.json");

    sky::Engine e({.dataDir = folder}, sky::headlessServices(folder));
    e.setImageDecoder(sky::createImageDecoder());
    const auto thumbs = allAds(e, &ZebAdsClient::GetThumbAd, ZebAdsClient::thumbAds);
    const auto fullscreen = allAds(e, &ZebAdsClient::GetFullscreenAd, ZebAdsClient::fullscreenAds);
    for (const auto& ad : thumbs) {
        checkAd(*ad);
        ad->GetAdImage(e, 100);
    }
    for (const auto& ad : fullscreen) {
        checkAd(*ad);
        ad->GetUIAdImage(e);
    }
    std::cout << fs::path(name).filename().string() << ": " << unpacker.entries().size() << " entries, " << thumbs.size()
              << " thumbnail ads, " << fullscreen.size() << " full-screen ads\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool named = args.size() == 3 && args[0] == "--as";
    if (args.size() != 1 && !named) {
        std::cerr << kUsage;
        return 2;
    }
    const fs::path archive = args.back();
    const std::string name = named ? args[1] : archive.string();
    try {
        ScratchFolder scratch;
        check(archive, scratch.path, name);
    } catch (const std::exception& x) {
        std::cerr << sky::printable(name + ": " + x.what()) << '\n';
        return 1;
    }
    return 0;
}

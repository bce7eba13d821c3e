// Any bytes as a catalogue's Ads.json, read as the game reads it: held to the publisher's check,
// then its ads taken from both queues and their pictures made. Whatever the file holds: the
// check and the queues agree on whether it is a catalogue, the only error is the documented
// one, every ad names a file in the data folder and a name of at most its limit, and a picture
// is never larger than the image it is cut from.
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/sdl/SdlImageDecoder.h"
#include "support/ZebAdsClientTestAccess.h"

namespace fs = std::filesystem;
using namespace sky;
using fuzz::require;

namespace {

// What the text of a name may come to: the limit's characters, each up to four bytes, and the ellipsis.
constexpr size_t kMaxNameBytes = ZebAdsClient::kMaxAppNameChars * 4 + 3;

// The one picture in the folder, 3x2 pixels, which the seeds' ads name (fixtures/, made by make_seeds.py).
constexpr int kPictureWidth = 3, kPictureHeight = 2;

void checkAd(Engine& e, const ZebAdsClient::AdRef& ad, AdType type) {
    require(ad->adType == type, "an ad comes from the queue of its type");
    require(ad->appName.size() <= kMaxNameBytes, "an app's name is cut at its limit");
    require(ad->imageFilename.find('/') == std::string::npos, "an ad's picture is a file of the data folder");
    try {
        const Sprite sprite = ad->GetAdImage(e, 100);
        require(bool(sprite), "in a headless run a picture comes at the first request");
        const SpriteInfo& info = e.sprites().info(sprite);
        require(info.pixelWidth >= 0 && info.pixelWidth <= kPictureWidth && info.pixelHeight >= 0 &&
                    info.pixelHeight <= kPictureHeight,
                "a picture is no larger than its image");
        require(ad->imageFilename == "p.png", "only the picture is decoded");
    } catch (const std::runtime_error&) {
        // No such picture, or no picture at all: logged by the view, and asked for again next time.
    }
}

// Each queue's first ad reads the file; the rest are what that read queued.
void checkQueue(Engine& e, AdType type) {
    const bool thumb = type == AdType::Thumb;
    const ZebAdsClient::AdRef first = thumb ? ZebAdsClient::GetThumbAd(e) : ZebAdsClient::GetFullscreenAd(e);
    if (!first) return;
    checkAd(e, first, type);
    for (const auto& ad : thumb ? ZebAdsClient::thumbAds : ZebAdsClient::fullscreenAds) checkAd(e, ad, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Sandbox box;
    static std::unique_ptr<Engine> engine;
    static int runs = 0;
    // The sprites of ads stay registered with their engine: a new one now and then keeps a long
    // run's memory flat.
    if (runs++ % 10000 == 0) {
        engine.reset();
        engine = std::make_unique<Engine>(EngineOptions{box.root(), 1, {540, 960}}, headlessServices(box.root()));
        engine->setImageDecoder(std::make_unique<SdlImageDecoder>());
        fs::copy_file(fs::path(SKYPOP_FUZZ_DIR) / "fixtures" / "p.png", box.root() / "p.png",
                      fs::copy_options::overwrite_existing);
    }
    const fs::path file = engine->dataDir() / "Ads.json";
    fuzz::writeFile(file, fuzz::bytesOf(data, size));
    ZebAdsClientTestAccess::resetStatics();

    bool checked = true;
    try {
        ZebAdsClient::checkCatalogueJson(file);
    } catch (const std::runtime_error&) {
        checked = false;
    }
    bool read = true;
    try {
        checkQueue(*engine, AdType::Thumb);
        checkQueue(*engine, AdType::Fullscreen);
    } catch (const std::runtime_error&) {
        read = false;
    }
    require(checked == read, "the publisher's check and the game agree on what a catalogue is");
    return 0;
}

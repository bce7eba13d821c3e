#include "ads/crosspromo/AdInfo.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/Engine.h"
#include "platform/image/ImageDecoder.h"

namespace sky {

namespace {

// A screen never counts as smaller than this, so a picture decoded while the window is still
// small is not shrunk past what a phone shows.
constexpr int kMinShownSide = 1920;

// The whole file, unless it is over the picture cap: then it is refused from its size alone,
// before a byte of it is read, however large the catalogue made it.
std::vector<uint8_t> readPictureFile(const std::filesystem::path& file) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) throw std::runtime_error("Can't read the ad image " + file.filename().string());
    ImageDecoder::checkFileBytes(size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));  // a file cut meanwhile is decoded as what is left
    return bytes;
}

}  // namespace

Sprite AdInfo::GetAdImage(Engine& e, float pixelsPerUnit) { return make(e, sprite, pixelsPerUnit, false, "sprite"); }

Sprite AdInfo::GetUIAdImage(Engine& e) { return make(e, fullScreenSprite, 100, true, "ui"); }

Sprite AdInfo::make(Engine& e, CachedPicture& cache, float pixelsPerUnit, bool opaque, const char* kind) {
    if (cache.pixels && cache.registry == &e.sprites()) return cache.sprite;
    // The name is the part of "Image" after its last "/", so it can't climb out of the folder;
    // an empty one (no "Image", or one ending in "/") names the folder itself, not a file.
    if (imageFilename.empty() || imageFilename == "." || imageFilename == "..")
        throw std::runtime_error("The ad for " + appName + " names no image file");
    if (!cache.loading) {
        const ImageDecoder* decoder = e.imageDecoder();
        if (!decoder) throw std::runtime_error("No image decoder for the ad image " + imageFilename);
        // Everything that takes long on the file's bytes is done off the frame: reading,
        // decoding, cutting out the rectangle, shrinking it.
        cache.shrunkBy = std::make_shared<int>(1);
        const int screenSide = std::max({e.screen().width, e.screen().height, kMinShownSide});
        cache.loading = e.pictureLoader().start(
            {[file = e.dataDir() / imageFilename] { return readPictureFile(file); }, decoder,
             [w = width, h = height, opaque, screenSide, shrunkBy = cache.shrunkBy](Picture decoded) {
                 // The picture is the rectangle the catalogue gives, from the lower-left corner.
                 // A rectangle past the decoded image (or a size left out) would reach outside
                 // the texture: it is held to the image's own size.
                 Picture cut = decoded.lowerLeft(w > 0 ? w : decoded.width, h > 0 ? h : decoded.height);
                 if (opaque) cut.dropAlpha();
                 // No ad is shown larger than the screen: pixels past it would only cost the
                 // frame that first draws the picture its upload (130 ms for a 4K one).
                 *shrunkBy = (std::max(cut.width, cut.height) + screenSide - 1) / screenSide;
                 return cut.shrunk(*shrunkBy);
             }});
    }
    if (!cache.loading->poll()) return {};
    const std::shared_ptr<PictureLoader::Job> done = std::move(cache.loading);
    std::shared_ptr<Picture> pixels;
    try {
        pixels = std::make_shared<Picture>(done->take());
    } catch (const DecodeError& x) {
        throw std::runtime_error("The ad image " + imageFilename + " can't be decoded: " + x.what());
    }
    static uint64_t serial = 0;
    SpriteInfo info;
    info.name = "ad/" + imageFilename + "/" + kind + "/" + std::to_string(++serial);
    info.pixelWidth = float(pixels->width);
    info.pixelHeight = float(pixels->height);
    // A shrunk picture covers the same ground as the whole one would.
    info.pixelsPerUnit = (pixelsPerUnit > 0 ? pixelsPerUnit : 100) / float(std::max(1, *cache.shrunkBy));
    info.bitmap = true;
    info.picture = pixels;
    cache.sprite = e.sprites().add(std::move(info));
    cache.registry = &e.sprites();
    cache.pixels = std::move(pixels);
    return cache.sprite;
}

}  // namespace sky

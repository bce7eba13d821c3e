#pragma once
// One ad of the catalogue, read from "Ads.json", with the two pictures made from its image
// file on first request. The record owns its pictures: once the last view lets go of it, the
// pixels go, and the renderer drops their textures.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image/PictureLoader.h"
#include "platform/render/Sprite.h"

namespace sky {

class Engine;
class SpriteRegistry;

// The numbers are those of "AdvertType" in the catalogue.
enum class AdType : int32_t { Thumb = 1, Fullscreen = 2 };

class AdInfo {
public:
    struct CachedPicture {
        Sprite sprite;
        const SpriteRegistry* registry = nullptr;  // whose sprite it is
        std::shared_ptr<const Picture> pixels;
        std::shared_ptr<PictureLoader::Job> loading;  // the picture being read and decoded
        std::shared_ptr<int> shrunkBy;                // set with the picture: each of its pixels is this many a side
    };

    CachedPicture sprite;            // for a sprite renderer, made by GetAdImage
    CachedPicture fullScreenSprite;  // for a UI image, made by GetUIAdImage
    std::string appName;
    std::string imageFilename;
    std::string adUrl;
    AdType adType = AdType::Thumb;
    int32_t width = 0;
    int32_t height = 0;

    // A picture of the image file in the data folder: RGBA, centre pivot, `pixelsPerUnit`
    // texture pixels per world unit. The file is read and decoded off the frame: until it is
    // done the answer is an empty sprite, and a view asks again in a later frame. Throws
    // std::runtime_error when the file is missing or is no picture; nothing is cached then,
    // so the next request tries again.
    Sprite GetAdImage(Engine& e, float pixelsPerUnit);
    // The same for a UI image: RGB without alpha, lower-left pivot, 100 pixels per unit.
    Sprite GetUIAdImage(Engine& e);

private:
    Sprite make(Engine& e, CachedPicture& cache, float pixelsPerUnit, bool opaque, const char* kind);
};

}  // namespace sky

#pragma once
// Each registered sprite as a texture at the size it is drawn: rasterised from its SVG (a
// plain shape when the art is missing), or uploaded from a decoded picture. In software a
// sprite also keeps copies of itself tinted, mirrored and turned, which SDL's software
// renderer would otherwise make afresh at every draw.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/object/Math.h"
#include "platform/render/Sprite.h"

namespace sky {

class Blitter;

struct SpriteSlot {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    // Software only: the pixels, and copies of them tinted and mirrored (see variant()).
    SDL_Surface* pixels = nullptr;
    std::vector<std::pair<Uint32, SDL_Texture*>> tints;
    // Software only: copies of the texture or a variant turned by a whole number of degrees.
    struct Turned {
        SDL_Texture* from = nullptr;
        int degrees = 0;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    std::vector<Turned> turned;
    bool sourceRead = false;
    std::string svg;  // the file, read once; empty when missing
    bool warned = false;
    const Picture* picture = nullptr;  // a bitmap sprite's pixels the texture was made from
};

class SpriteCache {
public:
    SpriteCache(const SpriteRegistry& sprites, std::filesystem::path assetDir, Blitter& blitter, int maxTexture);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite's texture at `pixelsPerUnit` (its own when 0), made or remade as needed;
    // null for no sprite or one that can't be drawn.
    SpriteSlot* sprite(Sprite s, float pixelsPerUnit);
    // Rasterises every sprite not yet at this size.
    void warmUp(float pixelsPerUnit);
    // The screen's pixels per dp, which caps the size of art that asks for it (maxPixelsPerDp).
    void setPixelsPerDp(float pixelsPerDp) { pixelsPerDp_ = pixelsPerDp > 0 ? pixelsPerDp : 1; }
    // Textures of pictures whose owner let them go.
    void dropReleasedBitmaps();
    void dropTextures();
    // A copy of the sprite with its tint multiplied in and its mirroring done; null when the
    // plain texture will do.
    SDL_Texture* variant(SpriteSlot& slot, Color c, int flip);
    // `from` (the texture or a variant) turned by `angle` to the whole degree; null when it
    // can't be made.
    const SpriteSlot::Turned* turn(SpriteSlot& slot, SDL_Texture* from, float angle);
    // Counts the textures remade, so that a picture composed of them can tell it is old.
    uint64_t generation() const { return generation_; }

private:
    void clearSlot(SpriteSlot& slot);
    void setPixels(SpriteSlot& slot, SDL_Surface* surface, int w, int h);
    void forgetTurned(SpriteSlot& slot, SDL_Texture* from);
    void readSource(SpriteSlot& slot, const SpriteInfo& info);
    SpriteSlot* bitmap(SpriteSlot& slot, const SpriteInfo& info);
    // The texture's size for a sprite drawn at `pixelsPerUnit` (its own when 0).
    std::pair<int, int> rasterSize(const SpriteInfo& info, float pixelsPerUnit) const;

    const SpriteRegistry& sprites_;
    std::filesystem::path assetDir_;
    Blitter& blitter_;
    int maxTexture_;
    float pixelsPerDp_ = 1;
    std::vector<SpriteSlot> slots_;
    uint64_t generation_ = 0;
};

}  // namespace sky

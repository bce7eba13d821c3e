#include "platform/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/Threads.h"
#include "platform/image/ImageDecoder.h"
#include "platform/sdl/Blitter.h"

namespace sky {

namespace {

int rasterSide(float sourcePixels, float sourcePpu, float ppu, int limit) {
    // The small tolerance keeps 96.00001 from becoming 97 pixels.
    double side = std::ceil(double(sourcePixels) / double(sourcePpu) * double(ppu) - 1e-3);
    return int(std::clamp(side, 1.0, double(limit)));
}

// Each side of a picture is rounded up to a whole pixel and the art keeps its shape, so art
// that fills its whole box (the sky) comes out with its last row or column only partly
// covered. That rim is drawn over the last fraction of a pixel of the box, where the art is
// solid: it is made as solid as the pixels beside it, and the picture, opaque throughout, is
// then drawn without blending (Blitter::upload).
void closeRoundingRim(SDL_Surface* s) {
    const Uint32 a = s->format->Amask;
    if (a == 0 || s->format->BytesPerPixel != 4 || s->w < 2 || s->h < 2 || SDL_LockSurface(s) != 0) return;
    auto row = [s](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch); };
    bool inside = true;
    for (int y = 0; y < s->h - 1 && inside; ++y)
        for (int x = 0; x < s->w - 1 && inside; ++x) inside = (row(y)[x] & a) == a;
    if (inside) {
        for (int y = 0; y < s->h - 1; ++y) row(y)[s->w - 1] = row(y)[s->w - 2];
        std::memcpy(row(s->h - 1), row(s->h - 2), size_t(s->w) * 4);
    }
    SDL_UnlockSurface(s);
}

// A plain white shape for a sprite whose art is missing: the game stays playable, only plainer.
SDL_Surface* plainShape(int w, int h, bool round) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (!round) {
        SDL_FillRect(s, nullptr, 0xffffffffu);
        return s;
    }
    // Coverage from the distance to the edge, in pixels, so the rim is soft rather than jagged.
    const float rx = float(w) * 0.5f, ry = float(h) * 0.5f;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            float nx = (float(x) + 0.5f - rx) / rx, ny = (float(y) + 0.5f - ry) / ry;
            float d = std::sqrt(nx * nx + ny * ny);
            float edge = (1.0f - d) * std::min(rx, ry);  // roughly pixels inside the rim
            Uint32 a = Uint32(std::lround(std::clamp(edge + 0.5f, 0.0f, 1.0f) * 255.0f));
            row[x] = (a << 24) | 0x00ffffffu;
        }
    }
    return s;
}

}  // namespace

SpriteCache::SpriteCache(const SpriteRegistry& sprites, std::filesystem::path assetDir, Blitter& blitter, int maxTexture)
    : sprites_(sprites), assetDir_(std::move(assetDir)), blitter_(blitter), maxTexture_(maxTexture) {}

SpriteCache::~SpriteCache() { dropTextures(); }

void SpriteCache::dropTextures() {
    for (auto& s : slots_) {
        clearSlot(s);
        s.picture = nullptr;
    }
}

void SpriteCache::clearSlot(SpriteSlot& slot) {
    ++generation_;
    if (slot.texture) blitter_.release(slot.texture);
    for (auto& [rgb, t] : slot.tints) blitter_.release(t);
    for (auto& t : slot.turned) blitter_.release(t.texture);
    slot.texture = nullptr;
    slot.tints.clear();
    slot.turned.clear();
}

// Takes the surface. In software the pixels go over in the renderer's own format (SDL's
// blitters have their fast paths for it).
void SpriteCache::setPixels(SpriteSlot& slot, SDL_Surface* surface, int w, int h) {
    clearSlot(slot);
    if (blitter_.software() && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* native = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(surface);
            surface = native;
        }
    }
    slot.texture = blitter_.upload(surface);
    SDL_FreeSurface(surface);
    slot.width = w;
    slot.height = h;
}

// In software a colour-modulated copy takes SDL's slow generic blitter, about four times
// the cost of a plain one, and a mirrored one goes through its rotation code, which builds
// a filtered scratch image of the whole sprite every time (twenty times; a zig-zagging
// balloon faces the way it drifts). Balloons and bursts come in a handful of colours and
// two facings, so each gets a copy with its tint multiplied in and its mirroring done
// once, and is drawn plain. Null when the plain texture will do.
SDL_Texture* SpriteCache::variant(SpriteSlot& slot, Color c, int flip) {
    const Uint32 rgb = (Uint32(channel(c.r)) << 16) | (Uint32(channel(c.g)) << 8) | Uint32(channel(c.b));
    if (!blitter_.software() || !slot.texture || (rgb == 0xFFFFFF && flip == SDL_FLIP_NONE)) return nullptr;
    const Uint32 key = (Uint32(flip) << 24) | rgb;
    for (auto& [k, t] : slot.tints)
        if (k == key) return t;
    constexpr size_t kVariantsPerSprite = 16;
    if (slot.tints.size() >= kVariantsPerSprite) {
        forgetTurned(slot, slot.tints.front().second);
        blitter_.release(slot.tints.front().second);
        slot.tints.erase(slot.tints.begin());
    }
    SDL_Surface* source = blitter_.pixelsOf(slot.texture);
    if (!source) return nullptr;
    SDL_Surface* copy = SDL_DuplicateSurface(source);
    if (!copy) {
        SDL_FreeSurface(source);
        return nullptr;
    }
    const Uint32 mr = rgb >> 16, mg = (rgb >> 8) & 0xFF, mb = rgb & 0xFF;
    const bool mirrorX = (flip & SDL_FLIP_HORIZONTAL) != 0, mirrorY = (flip & SDL_FLIP_VERTICAL) != 0;
    SDL_LockSurface(copy);
    SDL_LockSurface(source);
    for (int y = 0; y < copy->h; ++y) {
        const int sy = mirrorY ? copy->h - 1 - y : y;
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source->pixels) + sy * source->pitch);
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
        for (int x = 0; x < copy->w; ++x) {
            const Uint32 p = from[mirrorX ? copy->w - 1 - x : x];
            const Uint32 r = ((p >> 16) & 0xFF) * mr / 255, g = ((p >> 8) & 0xFF) * mg / 255, b = (p & 0xFF) * mb / 255;
            row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    SDL_UnlockSurface(source);
    SDL_UnlockSurface(copy);
    SDL_FreeSurface(source);
    SDL_Texture* t = blitter_.upload(copy);
    SDL_FreeSurface(copy);
    if (t) slot.tints.emplace_back(key, t);
    return t;
}

void SpriteCache::forgetTurned(SpriteSlot& slot, SDL_Texture* from) {
    std::erase_if(slot.turned, [this, from](const SpriteSlot::Turned& t) {
        if (t.from == from) blitter_.release(t.texture);
        return t.from == from;
    });
}

// SDL's software renderer turns a sprite through a filtered scratch image of it made anew
// at every draw, twenty times the cost of a plain copy, and the balloons tilt as they
// zig-zag. So in software a turned sprite is drawn from a copy turned once to the whole
// degree (a step nobody sees at a tilt that changes by less than a degree a frame), kept
// with its sprite: a balloon's swing of twenty degrees each way is forty copies at most.
const SpriteSlot::Turned* SpriteCache::turn(SpriteSlot& slot, SDL_Texture* from, float angle) {
    const int degrees = int(std::lround(angle)) % 360;
    SDL_Renderer* renderer = blitter_.renderer();
    for (const auto& t : slot.turned)
        if (t.from == from && t.degrees == degrees) return &t;
    constexpr size_t kTurnsPerSprite = 48;
    if (slot.turned.size() >= kTurnsPerSprite) {
        blitter_.release(slot.turned.front().texture);
        slot.turned.erase(slot.turned.begin());
    }
    int w = 0, h = 0;
    SDL_QueryTexture(from, nullptr, nullptr, &w, &h);
    const double rad = double(degrees) * M_PI / 180.0;
    const double c = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    const int tw = int(std::ceil(w * c + h * sn)) + 2, th = int(std::ceil(w * sn + h * c)) + 2;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!texture) return nullptr;
    SDL_Texture* screen = SDL_GetRenderTarget(renderer);
    bool ok = SDL_SetRenderTarget(renderer, texture) == 0;
    if (ok) {
        // The turned pixels go in as they are, alpha and all: blending them onto the
        // transparent copy would darken their rims.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(from, 255, 255, 255);
        SDL_SetTextureAlphaMod(from, 255);
        const SDL_FRect at{float(tw - w) * 0.5f, float(th - h) * 0.5f, float(w), float(h)};
        ok = SDL_RenderCopyExF(renderer, from, nullptr, &at, -double(degrees), nullptr, SDL_FLIP_NONE) == 0;
        SDL_RenderFlush(renderer);
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND);
        if (SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888)) {
            if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels, pixels->pitch) == 0)
                blitter_.encode(texture, pixels);
            SDL_FreeSurface(pixels);
        }
    }
    SDL_SetRenderTarget(renderer, screen);
    if (!ok) {
        blitter_.release(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    slot.turned.push_back({from, degrees, texture, tw, th});
    return &slot.turned.back();
}

void SpriteCache::readSource(SpriteSlot& slot, const SpriteInfo& info) {
    slot.sourceRead = true;
    if (info.asset.empty()) return;  // a plain shape on purpose
    std::ifstream in(assetDir_ / info.asset, std::ios::binary);
    if (in) slot.svg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (slot.svg.empty()) {
        warn("sprite '" + info.name + "': " + info.asset + " not found; drawn as a plain shape");
        slot.warned = true;
    } else if (slot.svg.find("<svg") == std::string::npos) {
        // Not even the start of an SVG: SDL_image would parse it, fail and leak the result.
        warn("sprite '" + info.name + "': " + info.asset + " is not an SVG; drawn as a plain shape");
        slot.warned = true;
        slot.svg.clear();
    }
}


// A decoded picture goes up once at its own size; drawing scales it like any texture.
SpriteSlot* SpriteCache::bitmap(SpriteSlot& slot, const SpriteInfo& info) {
    std::shared_ptr<const Picture> pic = info.picture.lock();
    if (slot.texture && pic && slot.picture == pic.get()) return &slot;
    clearSlot(slot);
    slot.picture = nullptr;
    if (!pic || pic->width <= 0 || pic->height <= 0) return nullptr;
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pic->rgba.data()), pic->width,
                                                            pic->height, 32, pic->width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* own = view ? SDL_DuplicateSurface(view) : nullptr;
    if (view) SDL_FreeSurface(view);
    if (!own) return nullptr;
    setPixels(slot, own, pic->width, pic->height);
    slot.picture = pic.get();
    return slot.texture ? &slot : nullptr;
}

// Textures of pictures whose owner let them go.
void SpriteCache::dropReleasedBitmaps() {
    for (size_t i = 0; i < slots_.size() && i < sprites_.size(); ++i)
        if (slots_[i].picture && sprites_.info(Sprite{uint32_t(i + 1)}).picture.expired()) {
            clearSlot(slots_[i]);
            slots_[i].picture = nullptr;
        }
}

// Textures are scaled smoothly (Blitter::upload), so capped art is drawn soft, never blocky.
std::pair<int, int> SpriteCache::rasterSize(const SpriteInfo& info, float pixelsPerUnit) const {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : info.pixelsPerUnit;
    if (info.maxPixelsPerDp > 0 && pixelsPerDp_ > info.maxPixelsPerDp) ppu *= info.maxPixelsPerDp / pixelsPerDp_;
    return {rasterSide(info.pixelWidth, info.pixelsPerUnit, ppu, maxTexture_),
            rasterSide(info.pixelHeight, info.pixelsPerUnit, ppu, maxTexture_)};
}

// The sprite's texture at the current pixels per unit, made or remade as needed.
SpriteSlot* SpriteCache::sprite(Sprite s, float pixelsPerUnit) {
    if (!s || s.id > sprites_.size()) return nullptr;
    if (slots_.size() < sprites_.size()) slots_.resize(sprites_.size());
    SpriteSlot& slot = slots_[s.id - 1];
    const SpriteInfo& info = sprites_.info(s);
    if (info.bitmap) return bitmap(slot, info);
    const auto [w, h] = rasterSize(info, pixelsPerUnit);
    if (slot.texture && slot.width == w && slot.height == h) return &slot;
    clearSlot(slot);
    if (!slot.sourceRead) readSource(slot, info);

    SDL_Surface* surface = nullptr;
    if (!slot.svg.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(slot.svg.data(), int(slot.svg.size()));
        surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (surface) closeRoundingRim(surface);
        if (!surface) {
            if (!slot.warned)
                warn("sprite '" + info.name + "': " + info.asset + " can't be drawn (" + IMG_GetError() +
                     "); drawn as a plain shape");
            slot.warned = true;
            slot.svg.clear();  // it won't draw at another size either
        }
    }
    if (!surface) surface = plainShape(w, h, info.round);
    if (!surface) return nullptr;
    setPixels(slot, surface, w, h);
    return slot.texture ? &slot : nullptr;
}

// Rasterises every sprite not yet at this size, the SVG work spread over worker threads:
// start-up is mostly this, and each picture is independent (nanosvg keeps no shared state,
// a surface is plain memory). Textures are made here on the render thread.
void SpriteCache::warmUp(float pixelsPerUnit) {
    if (slots_.size() < sprites_.size()) slots_.resize(sprites_.size());
    struct Job {
        uint32_t id;
        int w, h;
        SDL_Surface* surface = nullptr;
    };
    std::vector<Job> jobs;
    for (uint32_t id = 1; id <= sprites_.size(); ++id) {
        SpriteSlot& slot = slots_[id - 1];
        const SpriteInfo& info = sprites_.info(Sprite{id});
        const auto [w, h] = rasterSize(info, pixelsPerUnit);
        if (info.bitmap || (slot.texture && slot.width == w && slot.height == h)) continue;
        if (!slot.sourceRead) readSource(slot, info);
        if (!slot.svg.empty()) jobs.push_back({id, w, h});
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            Job& j = jobs[i];
            const std::string& svg = slots_[j.id - 1].svg;
            SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
            j.surface = rw ? IMG_LoadSizedSVG_RW(rw, j.w, j.h) : nullptr;
            if (rw) SDL_RWclose(rw);
        }
    };
    const unsigned threads = kOwnThreads ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 1u;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < jobs.size(); ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (Job& j : jobs) {
        if (!j.surface) continue;  // left to sprite(), which warns and draws a plain shape
        // Here, not on the workers: a surface's pixel format is one SDL shares between threads
        // under a lock of its own, which the thread checker can't see.
        closeRoundingRim(j.surface);
        setPixels(slots_[j.id - 1], j.surface, j.w, j.h);
    }
    for (uint32_t id = 1; id <= sprites_.size(); ++id) sprite(Sprite{id}, pixelsPerUnit);
}

}  // namespace sky

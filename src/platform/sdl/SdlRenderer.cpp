#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/image/ImageDecoder.h"
#include "platform/render/Fonts.h"
#include "platform/render/Sprite.h"
#include "platform/sdl/SdlContext.h"
#include "platform/Threads.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// The characters of a UTF-8 text with the bytes of each; a broken sequence is one byte that no
// font provides, so it is left out like any character nobody can draw.
std::vector<std::pair<Uint32, std::string_view>> characters(std::string_view s) {
    std::vector<std::pair<Uint32, std::string_view>> out;
    for (size_t i = 0; i < s.size();) {
        const auto lead = Uint8(s[i]);
        const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        Uint32 cp = n == 1 ? lead : n == 2 ? lead & 0x1f : n == 3 ? lead & 0x0f : lead & 0x07;
        size_t k = 1;
        for (; n > 1 && k < n && i + k < s.size() && (Uint8(s[i + k]) >> 6) == 2; ++k) cp = (cp << 6) | (Uint8(s[i + k]) & 0x3f);
        if (n == 0 || k < n) {
            out.push_back({0xFFFFFFFFu, s.substr(i, 1)});
            i += 1;
            continue;
        }
        out.push_back({cp, s.substr(i, n)});
        i += n;
    }
    return out;
}

// IMG_SavePNG does not tell a failed write or close (a full disk) from success, so the file is
// opened and closed here, where every step can be checked.
bool writePng(SDL_Surface* surface, const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_FALSE);
    bool ok = rw && IMG_SavePNG_RW(surface, rw, 0) == 0;
    if (rw) SDL_RWclose(rw);
    ok = std::fflush(f) == 0 && !std::ferror(f) && ok;
    return std::fclose(f) == 0 && ok;
}

// The same PNG in memory: a stream whose writes append to `out`, for a picture that is shared
// rather than saved.
std::vector<uint8_t> encodePngBytes(SDL_Surface* surface) {
    std::vector<uint8_t> out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return out;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t n) -> size_t {
        auto* bytes = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
        const auto* from = static_cast<const uint8_t*>(p);
        try {
            bytes->insert(bytes->end(), from, from + size * n);
        } catch (const std::bad_alloc&) {
            return 0;  // the encoder sees a failed write, as on a full disk
        }
        return n;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) out.clear();
    return out;
}

// No texture bigger than this: a sky for a giant window would otherwise ask for hundreds of MB.
constexpr int kMaxTextureSide = 8192;
// Enough for every caption a screen shows; old ones go first.
constexpr size_t kTextCacheSize = 64;

Uint8 channel(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

int rasterSide(float sourcePixels, float sourcePpu, float ppu, int limit) {
    // The small tolerance keeps 96.00001 from becoming 97 pixels.
    double side = std::ceil(double(sourcePixels) / double(sourcePpu) * double(ppu) - 1e-3);
    return int(std::clamp(side, 1.0, double(limit)));
}

void warn(const std::string& line) { std::fprintf(stderr, "skypop: %s\n", line.c_str()); }

// Whether an OpenGL renderer is one of Mesa's rasterisers that stand in for a missing GPU.
bool drawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    const std::string n = name;
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("Software Rasterizer") != std::string::npos;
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

struct TextSlot {
    std::string text;
    int height = 0, boxWidth = 0, boxHeight = 0;
    Uint32 rgb = 0;
    SDL_Texture* texture = nullptr;
    int width = 0, pixelHeight = 0;
    uint64_t lastUse = 0;
};

struct Frame {
    Color clear;
    float pixelsPerUnit = 1;
    std::vector<std::variant<SpriteDraw, TextDraw>> draws;
};

}  // namespace

struct SdlRenderer::Impl {
    SdlContext context;  // first in, last out: everything below needs the libraries
    const SpriteRegistry& sprites;
    fs::path assetDir;
    SDL_Surface* target = nullptr;  // the software renderer's canvas; null for a window
    SDL_Renderer* renderer = nullptr;
    int maxTexture = kMaxTextureSide;
    bool software = false;
    float pixelsPerUnit = 0;
    std::vector<SpriteSlot> spriteSlots;

    struct Face {
        TTF_Font* font = nullptr;
        float lineHeightPerPoint = 0;
    };
    std::vector<Face> faces;  // the game's font first, then the fallbacks that are installed
    bool fontTried = false;
    std::vector<TextSlot> textSlots;
    uint64_t textTick = 0;

    // A window's back buffer is undefined once presented, so a window screenshot draws the
    // last frame again from this list.
    bool recording = false;
    Frame current, last;
    bool hasLast = false;

    // Software only. A play screen is mostly the same from one frame to the next at its
    // bottom: the sky, hills and clouds under the moving balloons. The longest run of first
    // draws that have not changed for kBackdropFrames frames is composed once into an opaque
    // screen-sized backdrop, and a frame that starts with the same draws copies it (a memcpy a
    // row) instead of blending each again. Any change to one of those draws, or to the clear
    // colour, the scale or the screen size, ends the match at that draw. Waiting that long
    // keeps out a balloon that stops for a moment: taking it in and out again would cost two
    // full redraws each time.
    struct Backdrop {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        Color clear;
        float pixelsPerUnit = 0;
        std::vector<SpriteDraw> draws;
    } backdrop;
    Uint32 screenFormat = SDL_PIXELFORMAT_RGB888;
    SDL_Window* window = nullptr;  // a window's software renderer draws into its surface

    // Software only: each sprite and caption texture also as a run-length encoded surface.
    // SDL's software renderer may not encode its own textures that have an alpha channel, so
    // every copy blends every pixel; encoded, the clear pixels are skipped and the opaque ones
    // copied in runs, which makes a balloon's copy seven times faster. Plain copies at full
    // strength go from these straight onto the screen's surface.
    std::unordered_map<SDL_Texture*, SDL_Surface*> encoded;
    // This frame: its clear colour and scale, its first sprite draws (the candidates for the
    // backdrop), how many of them match the backdrop so far, and whether drawing has begun.
    Color frameClear;
    std::vector<SpriteDraw> leading, previousLeading;
    std::vector<int> unchangedFor;  // frames each leading draw has stayed the same
    bool leadingOpen = false, drawing = false;
    // A sprite's texture was made again (a new scale, a new picture): the backdrop may show
    // the old one under the same draw.
    bool backdropStale = false;
    size_t matched = 0;

    Impl(const SpriteRegistry& s, fs::path dir) : sprites(s), assetDir(std::move(dir)) {}

    ~Impl() {
        dropTextures();
        for (Face& f : faces) TTF_CloseFont(f.font);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }

    void dropTextures() {
        dropBackdrop();
        for (auto& s : spriteSlots) {
            clearSlot(s);
            s.picture = nullptr;
        }
        for (auto& t : textSlots)
            if (t.texture) release(t.texture);
        textSlots.clear();
    }

    void finishSetup() {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            if (info.max_texture_width > 0) maxTexture = std::min(maxTexture, info.max_texture_width);
            if (info.max_texture_height > 0) maxTexture = std::min(maxTexture, info.max_texture_height);
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    void clearSlot(SpriteSlot& slot) {
        backdropStale = true;
        if (slot.texture) release(slot.texture);
        for (auto& [rgb, t] : slot.tints) release(t);
        for (auto& t : slot.turned) release(t.texture);
        if (slot.pixels) SDL_FreeSurface(slot.pixels);
        slot.texture = nullptr;
        slot.tints.clear();
        slot.turned.clear();
        slot.pixels = nullptr;
    }

    // Takes the surface. In software the pixels go over in the renderer's own format (SDL's
    // blitters have their fast paths for it) and are kept for tinted copies.
    void setPixels(SpriteSlot& slot, SDL_Surface* surface, int w, int h) {
        clearSlot(slot);
        if (software && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
            if (SDL_Surface* native = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
                SDL_FreeSurface(surface);
                surface = native;
            }
        }
        slot.texture = upload(surface);
        if (software) slot.pixels = surface;
        else SDL_FreeSurface(surface);
        slot.width = w;
        slot.height = h;
    }

    // In software a colour-modulated copy takes SDL's slow generic blitter, about four times
    // the cost of a plain one, and a mirrored one goes through its rotation code, which builds
    // a filtered scratch image of the whole sprite every time (twenty times; a zig-zagging
    // balloon faces the way it drifts). Balloons and bursts come in a handful of colours and
    // two facings, so each gets a copy with its tint multiplied in and its mirroring done
    // once, and is drawn plain. Null when the plain texture will do.
    SDL_Texture* variant(SpriteSlot& slot, Color c, int flip) {
        const Uint32 rgb = (Uint32(channel(c.r)) << 16) | (Uint32(channel(c.g)) << 8) | Uint32(channel(c.b));
        if (!slot.pixels || (rgb == 0xFFFFFF && flip == SDL_FLIP_NONE)) return nullptr;
        const Uint32 key = (Uint32(flip) << 24) | rgb;
        for (auto& [k, t] : slot.tints)
            if (k == key) return t;
        constexpr size_t kVariantsPerSprite = 16;
        if (slot.tints.size() >= kVariantsPerSprite) {
            forgetTurned(slot, slot.tints.front().second);
            release(slot.tints.front().second);
            slot.tints.erase(slot.tints.begin());
        }
        SDL_Surface* copy = SDL_DuplicateSurface(slot.pixels);
        if (!copy) return nullptr;
        const Uint32 mr = rgb >> 16, mg = (rgb >> 8) & 0xFF, mb = rgb & 0xFF;
        const bool mirrorX = (flip & SDL_FLIP_HORIZONTAL) != 0, mirrorY = (flip & SDL_FLIP_VERTICAL) != 0;
        SDL_LockSurface(copy);
        SDL_LockSurface(slot.pixels);
        for (int y = 0; y < copy->h; ++y) {
            const int sy = mirrorY ? copy->h - 1 - y : y;
            const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(slot.pixels->pixels) + sy * slot.pixels->pitch);
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
            for (int x = 0; x < copy->w; ++x) {
                const Uint32 p = from[mirrorX ? copy->w - 1 - x : x];
                const Uint32 r = ((p >> 16) & 0xFF) * mr / 255, g = ((p >> 8) & 0xFF) * mg / 255, b = (p & 0xFF) * mb / 255;
                row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
            }
        }
        SDL_UnlockSurface(slot.pixels);
        SDL_UnlockSurface(copy);
        SDL_Texture* t = upload(copy);
        SDL_FreeSurface(copy);
        if (t) slot.tints.emplace_back(key, t);
        return t;
    }

    void forgetTurned(SpriteSlot& slot, SDL_Texture* from) {
        std::erase_if(slot.turned, [this, from](const SpriteSlot::Turned& t) {
            if (t.from == from) release(t.texture);
            return t.from == from;
        });
    }

    // SDL's software renderer turns a sprite through a filtered scratch image of it made anew
    // at every draw, twenty times the cost of a plain copy, and the balloons tilt as they
    // zig-zag. So in software a turned sprite is drawn from a copy turned once to the whole
    // degree (a step nobody sees at a tilt that changes by less than a degree a frame), kept
    // with its sprite: a balloon's swing of twenty degrees each way is forty copies at most.
    const SpriteSlot::Turned* turn(SpriteSlot& slot, SDL_Texture* from, float angle) {
        const int degrees = int(std::lround(angle)) % 360;
        for (const auto& t : slot.turned)
            if (t.from == from && t.degrees == degrees) return &t;
        constexpr size_t kTurnsPerSprite = 48;
        if (slot.turned.size() >= kTurnsPerSprite) {
            release(slot.turned.front().texture);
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
                    encode(texture, pixels);
                SDL_FreeSurface(pixels);
            }
        }
        SDL_SetRenderTarget(renderer, screen);
        if (!ok) {
            release(texture);
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        slot.turned.push_back({from, degrees, texture, tw, th});
        return &slot.turned.back();
    }

    void release(SDL_Texture* t) {
        if (auto it = encoded.find(t); it != encoded.end()) {
            SDL_FreeSurface(it->second);
            encoded.erase(it);
        }
        SDL_DestroyTexture(t);
    }

    void encode(SDL_Texture* t, SDL_Surface* pixels) {
        if (!software || !t) return;
        SDL_Surface* copy = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!copy) return;
        SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceRLE(copy, 1);
        encoded[t] = copy;
    }

    // The surface the software renderer draws on now, when that is the screen (not a texture).
    SDL_Surface* screenSurface() const {
        if (!software || SDL_GetRenderTarget(renderer)) return nullptr;
        return target ? target : SDL_GetWindowSurface(window);
    }

    SDL_Texture* upload(SDL_Surface* s) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        if (!t) return nullptr;
        encode(t, s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    void readSource(SpriteSlot& slot, const SpriteInfo& info) {
        slot.sourceRead = true;
        if (info.asset.empty()) return;  // a plain shape on purpose
        std::ifstream in(assetDir / info.asset, std::ios::binary);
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
    SpriteSlot* bitmap(SpriteSlot& slot, const SpriteInfo& info) {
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
    void dropReleasedBitmaps() {
        for (size_t i = 0; i < spriteSlots.size() && i < sprites.size(); ++i)
            if (spriteSlots[i].picture && sprites.info(Sprite{uint32_t(i + 1)}).picture.expired()) {
                clearSlot(spriteSlots[i]);
                spriteSlots[i].picture = nullptr;
            }
    }

    // The sprite's texture at the current pixels per unit, made or remade as needed.
    SpriteSlot* sprite(Sprite s) {
        if (!s || s.id > sprites.size()) return nullptr;
        if (spriteSlots.size() < sprites.size()) spriteSlots.resize(sprites.size());
        SpriteSlot& slot = spriteSlots[s.id - 1];
        const SpriteInfo& info = sprites.info(s);
        if (info.bitmap) return bitmap(slot, info);
        const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : info.pixelsPerUnit;
        const int w = rasterSide(info.pixelWidth, info.pixelsPerUnit, ppu, maxTexture);
        const int h = rasterSide(info.pixelHeight, info.pixelsPerUnit, ppu, maxTexture);
        if (slot.texture && slot.width == w && slot.height == h) return &slot;
        clearSlot(slot);
        if (!slot.sourceRead) readSource(slot, info);

        SDL_Surface* surface = nullptr;
        if (!slot.svg.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(slot.svg.data(), int(slot.svg.size()));
            surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
            if (rw) SDL_RWclose(rw);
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
    void warmUp() {
        if (spriteSlots.size() < sprites.size()) spriteSlots.resize(sprites.size());
        struct Job {
            uint32_t id;
            int w, h;
            SDL_Surface* surface = nullptr;
        };
        std::vector<Job> jobs;
        for (uint32_t id = 1; id <= sprites.size(); ++id) {
            SpriteSlot& slot = spriteSlots[id - 1];
            const SpriteInfo& info = sprites.info(Sprite{id});
            const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : info.pixelsPerUnit;
            const int w = rasterSide(info.pixelWidth, info.pixelsPerUnit, ppu, maxTexture);
            const int h = rasterSide(info.pixelHeight, info.pixelsPerUnit, ppu, maxTexture);
            if (info.bitmap || (slot.texture && slot.width == w && slot.height == h)) continue;
            if (!slot.sourceRead) readSource(slot, info);
            if (!slot.svg.empty()) jobs.push_back({id, w, h});
        }
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next++) < jobs.size();) {
                Job& j = jobs[i];
                const std::string& svg = spriteSlots[j.id - 1].svg;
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
            setPixels(spriteSlots[j.id - 1], j.surface, j.w, j.h);
        }
        for (uint32_t id = 1; id <= sprites.size(); ++id) sprite(Sprite{id});
    }

    bool openFonts() {
        if (fontTried) return !faces.empty();
        fontTried = true;
        const std::vector<fs::path> paths = fontFiles(assetDir);
        if (paths.empty()) {
            warn("no DejaVu Sans font found (Debian package fonts-dejavu-core); text is not drawn");
            return false;
        }
        for (const fs::path& path : paths) {
            // Measured once at a large size: line height grows in proportion to the point size.
            constexpr int kProbe = 100;
            TTF_Font* font = TTF_OpenFont(path.c_str(), kProbe);
            if (!font) {
                warn("font " + path.filename().string() + " can't be opened (" + TTF_GetError() + ")");
                continue;
            }
            const float perPoint = float(TTF_FontHeight(font)) / float(kProbe);
            faces.push_back({font, perPoint > 0 ? perPoint : 1.17f});
        }
        if (faces.empty()) warn("no font could be opened; text is not drawn");
        return !faces.empty();
    }

    // One character of a text and the face that draws it; a line break has no face.
    struct Glyph {
        const Face* face;
        std::string_view bytes;
    };
    using Line = std::vector<Glyph>;

    // Each character goes to the first face that has it. One that none has is left out: it
    // draws as nothing rather than as an empty box.
    Line glyphs(std::string_view text) const {
        Line out;
        for (const auto& [c, bytes] : characters(text)) {
            if (c == '\n') out.push_back({nullptr, bytes});
            else if (c <= 0x10FFFF)
                for (const Face& f : faces)
                    if (TTF_GlyphIsProvided32(f.font, c)) {
                        out.push_back({&f, bytes});
                        break;
                    }
        }
        return out;
    }

    // Calls draw(face, text) for each run of neighbouring characters that share a face.
    template <class Draw> static void eachRun(Line::const_iterator first, Line::const_iterator last, Draw&& draw) {
        while (first != last) {
            auto end = std::find_if(first, last, [&](const Glyph& g) { return g.face != first->face; });
            std::string text;
            for (auto it = first; it != end; ++it) text += it->bytes;
            draw(*first->face, text);
            first = end;
        }
    }

    static int widthOf(Line::const_iterator first, Line::const_iterator last, int rim) {
        int total = 0;
        eachRun(first, last, [&](const Face& f, const std::string& t) {
            int w = 0;
            TTF_SizeUTF8(f.font, t.c_str(), &w, nullptr);
            total += w + 2 * rim;
        });
        return total;
    }

    static Line::const_iterator trimmedEnd(const Line& l) {
        auto end = l.end();
        while (end != l.begin() && (end - 1)->bytes == " ") --end;
        return end;
    }

    // Lines at most wrap pixels wide (any width when wrap is 0), broken after their last blank,
    // or between two characters in a word (or a script without blanks) too long for a line.
    static std::vector<Line> breakLines(const Line& all, int wrap, int rim) {
        std::vector<Line> lines(1);
        for (const Glyph& g : all) {
            if (!g.face) {
                lines.emplace_back();
                continue;
            }
            Line& line = lines.back();
            line.push_back(g);
            if (wrap <= 0 || line.size() == 1 || widthOf(line.begin(), trimmedEnd(line), rim) <= wrap) continue;
            auto blank = std::find_if(line.rbegin() + 1, line.rend(), [](const Glyph& x) { return x.bytes == " "; });
            auto cut = blank != line.rend() ? blank.base() : line.end() - 1;
            Line rest(cut, line.end());
            line.erase(cut, line.end());
            lines.push_back(std::move(rest));
        }
        return lines;
    }

    static SDL_Surface* renderRun(const Face& face, const std::string& text, SDL_Color c, int rim) {
        SDL_Surface* fill = TTF_RenderUTF8_Blended(face.font, text.c_str(), c);
        if (!fill || rim == 0) return fill;
        TTF_SetFontOutline(face.font, rim);
        SDL_Surface* outline = TTF_RenderUTF8_Blended(face.font, text.c_str(), SDL_Color{30, 30, 60, 255});
        TTF_SetFontOutline(face.font, 0);
        if (!outline) return fill;
        SDL_Rect at{rim, rim, fill->w, fill->h};
        SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(fill, nullptr, outline, &at);
        SDL_FreeSurface(fill);
        return outline;
    }

    // Lines centred under each other, each run on the line's common baseline.
    SDL_Surface* renderText(const Line& all, int height, SDL_Color c, int wrap) {
        for (const Face& f : faces) TTF_SetFontSize(f.font, std::max(1, int(std::lround(float(height) / f.lineHeightPerPoint))));
        // Light text gets a thin dark rim so it reads over a pale sky.
        const float luma = 0.299f * float(c.r) + 0.587f * float(c.g) + 0.114f * float(c.b);
        const int rim = luma < 0.6f * 255.0f ? 0 : std::max(1, height / 16);
        const std::vector<Line> lines = breakLines(all, wrap, rim);
        struct Metrics {
            int width = 0, ascent = 0, height = 0;
        };
        std::vector<Metrics> m;
        int w = 1, h = 0;
        for (const Line& l : lines) {
            Metrics lm{widthOf(l.begin(), trimmedEnd(l), rim), 0, 0};
            int descent = 0;
            for (const Glyph& g : l) {
                lm.ascent = std::max(lm.ascent, TTF_FontAscent(g.face->font) + rim);
                descent = std::max(descent, -TTF_FontDescent(g.face->font) + rim);
            }
            lm.height = std::max(height, lm.ascent + descent);
            w = std::max(w, lm.width);
            h += lm.height;
            m.push_back(lm);
        }
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        if (!out) return nullptr;
        SDL_FillRect(out, nullptr, 0);
        int top = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            int x = (w - m[i].width) / 2;
            eachRun(lines[i].begin(), trimmedEnd(lines[i]), [&](const Face& f, const std::string& t) {
                SDL_Surface* run = renderRun(f, t, c, rim);
                if (!run) return;
                // Runs side by side never overlap: copied as they are, edges kept soft.
                SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_NONE);
                SDL_Rect at{x, top + m[i].ascent - rim - TTF_FontAscent(f.font), run->w, run->h};
                SDL_BlitSurface(run, nullptr, out, &at);
                x += run->w;
                SDL_FreeSurface(run);
            });
            top += m[i].height;
        }
        return out;
    }

    // Wrapped at the box's width, and drawn smaller while it is still wider or taller than the box.
    SDL_Surface* renderInBox(const Line& all, int height, SDL_Color c, int boxW, int boxH) {
        for (;;) {
            SDL_Surface* s = renderText(all, height, c, boxW);
            if (!s || boxW <= 0 || height <= 1) return s;
            const float ratio = std::min(float(boxW) / float(s->w), boxH > 0 ? float(boxH) / float(s->h) : 1.0f);
            if (ratio >= 1) return s;
            SDL_FreeSurface(s);
            // Wrapped text shrinks in both directions at once: its area goes with the square.
            height = std::min(height - 1, int(float(height) * std::max(0.5f, std::sqrt(ratio))));
        }
    }

    TextSlot* text(const std::string& s, int height, int boxW, int boxH, Color color) {
        if (!openFonts()) return nullptr;
        const SDL_Color c{channel(color.r), channel(color.g), channel(color.b), 255};
        const Uint32 rgb = (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
        ++textTick;
        for (TextSlot& t : textSlots)
            if (t.height == height && t.boxWidth == boxW && t.boxHeight == boxH && t.rgb == rgb && t.text == s) {
                t.lastUse = textTick;
                return &t;
            }
        const Line all = glyphs(s);
        if (all.empty()) return nullptr;
        SDL_Surface* surface = renderInBox(all, height, c, boxW, boxH);
        if (!surface) return nullptr;
        SDL_Texture* texture = upload(surface);
        TextSlot made{s, height, boxW, boxH, rgb, texture, surface->w, surface->h, textTick};
        SDL_FreeSurface(surface);
        if (!texture) return nullptr;
        if (textSlots.size() < kTextCacheSize) {
            textSlots.push_back(std::move(made));
            return &textSlots.back();
        }
        auto oldest = std::min_element(textSlots.begin(), textSlots.end(),
                                       [](const TextSlot& a, const TextSlot& b) { return a.lastUse < b.lastUse; });
        release(oldest->texture);
        *oldest = std::move(made);
        return &*oldest;
    }

    void clear(Color c) {
        // A screen is opaque whatever the camera says.
        SDL_SetRenderDrawColor(renderer, channel(c.r), channel(c.g), channel(c.b), 255);
        SDL_RenderClear(renderer);
    }

    void copy(SDL_Texture* t, SDL_FRect dst, Color color, float angle, int flip) {
        if (software) {
            // Art is rasterised to the whole pixel above its drawn size; within a pixel of it
            // the copy is made 1:1, which SDL's software blitter does without its (much slower)
            // filtered scaling. Nobody sees a sub-pixel difference in size.
            int tw = 0, th = 0;
            SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
            if (std::fabs(dst.w - float(tw)) < 1 && std::fabs(dst.h - float(th)) < 1) {
                dst.x += (dst.w - float(tw)) * 0.5f;
                dst.y += (dst.h - float(th)) * 0.5f;
                dst.w = float(tw);
                dst.h = float(th);
            }
        }
        if (flip == SDL_FLIP_NONE && std::fabs(angle) < 1e-3f && channel(color.r) == 255 && channel(color.g) == 255 &&
            channel(color.b) == 255 && channel(color.a) == 255 && blitEncoded(t, dst))
            return;
        SDL_SetTextureColorMod(t, channel(color.r), channel(color.g), channel(color.b));
        SDL_SetTextureAlphaMod(t, channel(color.a));
        // The plain copy is much cheaper in software (no rotated scratch image of the whole
        // sprite), and the full-screen veil is drawn every paused frame.
        if (flip == SDL_FLIP_NONE && std::fabs(angle) < 1e-3f) {
            if (software) copyClipped(t, dst);
            else SDL_RenderCopyF(renderer, t, nullptr, &dst);
            return;
        }
        // SDL turns clockwise; the engine's angles turn counter-clockwise on screen.
        SDL_RenderCopyExF(renderer, t, nullptr, &dst, -double(angle), nullptr, SDL_RendererFlip(flip));
    }

    // A 1:1 copy from the texture's encoded surface onto the screen, placed as SDL's own
    // software copy places it; false when it must go through the renderer.
    bool blitEncoded(SDL_Texture* t, const SDL_FRect& dst) {
        auto it = encoded.find(t);
        if (it == encoded.end() || int(dst.w) != it->second->w || int(dst.h) != it->second->h) return false;
        SDL_Surface* screen = screenSurface();
        if (!screen) return false;
        SDL_RenderFlush(renderer);  // what was queued before lands first
        SDL_Rect at{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
        return SDL_BlitSurface(it->second, nullptr, screen, &at) == 0;
    }

    // SDL's software renderer scales a copy that crosses the edge of the screen through a
    // scratch image of its full size: for the veil behind an overlay, forty screens' worth of
    // memory every frame. So only the texels that can show are handed over.
    void copyClipped(SDL_Texture* t, const SDL_FRect& dst) {
        int tw = 0, th = 0, ow = 0, oh = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        if (tw <= 0 || th <= 0) return;
        if (dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= float(ow) && dst.y + dst.h <= float(oh)) {
            SDL_RenderCopyF(renderer, t, nullptr, &dst);
            return;
        }
        const float sx = dst.w / float(tw), sy = dst.h / float(th);
        const int x0 = std::max(0, int(std::floor(-dst.x / sx))), x1 = std::min(tw, int(std::ceil((float(ow) - dst.x) / sx)));
        const int y0 = std::max(0, int(std::floor(-dst.y / sy))), y1 = std::min(th, int(std::ceil((float(oh) - dst.y) / sy)));
        if (x1 <= x0 || y1 <= y0) return;
        const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
        const SDL_FRect part{dst.x + float(x0) * sx, dst.y + float(y0) * sy, float(x1 - x0) * sx, float(y1 - y0) * sy};
        SDL_RenderCopyF(renderer, t, &src, &part);
    }

    void drawSprite(const SpriteDraw& d) {
        if (!d.sprite || d.color.a <= 0) return;
        const float w = std::fabs(d.width), h = std::fabs(d.height);
        if (w < 0.01f || h < 0.01f) return;
        SpriteSlot* slot = sprite(d.sprite);
        if (!slot) return;
        int flip = (d.width < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.height < 0 ? SDL_FLIP_VERTICAL : 0);
        SDL_Texture* texture = slot->texture;
        Color color = d.color;
        if (SDL_Texture* t = variant(*slot, d.color, flip)) {
            texture = t;
            color = {1, 1, 1, d.color.a};
            flip = SDL_FLIP_NONE;
        }
        // A turned sprite at its raster size (a tilting balloon, not a growing pop) is drawn
        // plain from its turned copy.
        if (software && flip == SDL_FLIP_NONE && std::fabs(d.angleDegrees) >= 1e-3f &&
            std::fabs(w - float(slot->width)) < 1 && std::fabs(h - float(slot->height)) < 1) {
            if (const SpriteSlot::Turned* t = turn(*slot, texture, d.angleDegrees)) {
                const float tw = float(t->width), th = float(t->height);
                copy(t->texture, SDL_FRect{d.centerX - tw * 0.5f, d.centerY - th * 0.5f, tw, th}, color, 0, SDL_FLIP_NONE);
                return;
            }
        }
        copy(texture, SDL_FRect{d.centerX - w * 0.5f, d.centerY - h * 0.5f, w, h}, color, d.angleDegrees, flip);
    }

    void drawText(const TextDraw& d) {
        if (d.text.empty() || d.color.a <= 0) return;
        const int height = int(std::lround(d.height));
        if (height < 1) return;
        TextSlot* t = text(d.text, height, int(d.boxWidth), int(d.boxHeight), d.color);
        if (!t) return;
        // Drawn at the size it was rendered: text stays crisp, and its centre is where asked.
        const float w = float(t->width), h = float(t->pixelHeight);
        copy(t->texture, SDL_FRect{d.centerX - w * 0.5f, d.centerY - h * 0.5f, w, h}, Color{1, 1, 1, d.color.a}, 0,
             SDL_FLIP_NONE);
    }

    static bool same(const SpriteDraw& a, const SpriteDraw& b) {
        return a.sprite == b.sprite && a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
               a.height == b.height && a.angleDegrees == b.angleDegrees && a.color.r == b.color.r &&
               a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
    }

    void dropBackdrop() {
        if (backdrop.texture) SDL_DestroyTexture(backdrop.texture);
        backdrop = {};
    }

    bool backdropFits(Color clear) const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return backdrop.texture && backdrop.width == w && backdrop.height == h && backdrop.pixelsPerUnit == pixelsPerUnit &&
               backdrop.clear.r == clear.r && backdrop.clear.g == clear.g && backdrop.clear.b == clear.b;
    }

    void beginSoftwareFrame(Color clear) {
        frameClear = clear;
        std::swap(leading, previousLeading);
        leading.clear();
        leadingOpen = true;
        drawing = false;
        matched = 0;
        if (backdropStale || !backdropFits(clear)) backdrop.draws.clear();
        backdropStale = false;
    }

    // A sprite draw in software: held back while it repeats the backdrop, drawn otherwise.
    void softwareSprite(const SpriteDraw& d) {
        if (leadingOpen) leading.push_back(d);
        if (!drawing && matched < backdrop.draws.size() && same(d, backdrop.draws[matched])) {
            ++matched;
            return;
        }
        startDrawing();
        drawSprite(d);
    }

    // What has been held back goes on the screen: the backdrop when the frame began with all
    // of it, else the clear and the held draws one by one.
    void startDrawing() {
        if (drawing) return;
        drawing = true;
        if (matched > 0 && matched == backdrop.draws.size() && !backdropStale) {
            SDL_RenderCopy(renderer, backdrop.texture, nullptr, nullptr);
            return;
        }
        clear(frameClear);
        // Drawing may remake a texture, which marks the backdrop stale: the held draws are
        // drawn from a copy of their own.
        const std::vector<SpriteDraw> held(backdrop.draws.begin(), backdrop.draws.begin() + std::ptrdiff_t(matched));
        for (const SpriteDraw& d : held) drawSprite(d);
    }

    // After the frame: the draws this frame and the last began with alike become the backdrop,
    // unless it holds them already.
    void endSoftwareFrame() {
        constexpr int kBackdropFrames = 30;
        unchangedFor.resize(leading.size());
        size_t run = 0;
        for (size_t i = 0; i < leading.size(); ++i) {
            const bool kept = i < previousLeading.size() && same(leading[i], previousLeading[i]);
            unchangedFor[i] = kept ? std::min(unchangedFor[i] + 1, kBackdropFrames) : 0;
            if (run == i && unchangedFor[i] >= kBackdropFrames) ++run;
        }
        if (run == 0 || (run == backdrop.draws.size() && matched == run)) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        if (w <= 0 || h <= 0) return;
        if (!backdrop.texture || backdrop.width != w || backdrop.height != h) {
            dropBackdrop();
            backdrop.texture = SDL_CreateTexture(renderer, screenFormat, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!backdrop.texture) return;  // drawn in full every frame, as before
            SDL_SetTextureBlendMode(backdrop.texture, SDL_BLENDMODE_NONE);
            backdrop.width = w;
            backdrop.height = h;
        }
        SDL_Texture* screen = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, backdrop.texture) != 0) {
            dropBackdrop();
            return;
        }
        clear(frameClear);
        for (size_t i = 0; i < run; ++i) drawSprite(leading[i]);
        SDL_SetRenderTarget(renderer, screen);
        backdrop.clear = frameClear;
        backdrop.pixelsPerUnit = pixelsPerUnit;
        backdrop.draws.assign(leading.begin(), leading.begin() + std::ptrdiff_t(run));
        backdropStale = false;  // made from the textures as they are now
    }

    void replay(const Frame& f) {
        pixelsPerUnit = f.pixelsPerUnit;
        clear(f.clear);
        for (const auto& d : f.draws) {
            if (const auto* s = std::get_if<SpriteDraw>(&d)) drawSprite(*s);
            else drawText(std::get<TextDraw>(d));
        }
    }

    // The last presented frame in a surface of its own; null when it can't be read.
    SDL_Surface* windowFrame() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return nullptr;
        bool ok = false;
        SDL_Texture* canvas = nullptr;
        if (hasLast && SDL_RenderTargetSupported(renderer))
            canvas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (canvas && SDL_SetRenderTarget(renderer, canvas) == 0) {
            const float savedPpu = pixelsPerUnit;
            replay(last);
            pixelsPerUnit = savedPpu;
            ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
            SDL_SetRenderTarget(renderer, nullptr);
        } else {
            // No way to draw off screen: what is left in the back buffer is the best we have.
            ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
        }
        if (canvas) SDL_DestroyTexture(canvas);
        if (ok) return shot;
        SDL_FreeSurface(shot);
        return nullptr;
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::createSoftware(const SpriteRegistry& sprites, fs::path assetDir, int width,
                                                         int height) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    // Opaque like a screen: SDL blends onto a surface without alpha on its fast path.
    impl->target = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGB888);
    if (!impl->target) throw std::runtime_error(std::string("can't make a canvas: ") + SDL_GetError());
    impl->renderer = SDL_CreateSoftwareRenderer(impl->target);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a software renderer: ") + SDL_GetError());
    impl->screenFormat = impl->target->format->format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, const SpriteRegistry& sprites,
                                                          fs::path assetDir, bool vsync) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u);
    impl->renderer = SDL_CreateRenderer(window, -1, flags);
    // Without a GPU driver SDL's OpenGL renderer runs on Mesa's CPU rasteriser, which blends
    // every sprite of every frame afresh on several cores; our software path keeps the still
    // backdrop and draws only what moves. Its frames then go straight to the X server rather
    // than through that same CPU rasteriser as a texture. Whoever names a driver or a present
    // path (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) gets it.
    if (impl->renderer && drawsOnTheCpu(impl->renderer) && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_DestroyRenderer(impl->renderer);
        impl->renderer = nullptr;
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a renderer for the window: ") + SDL_GetError());
    impl->recording = true;
    impl->window = window;
    if (Uint32 format = SDL_GetWindowPixelFormat(window); format != SDL_PIXELFORMAT_UNKNOWN) impl->screenFormat = format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

void SdlRenderer::beginFrame(Color clear, float pixelsPerUnit) {
    // Sprites notice the new size when they are drawn, so only the ones in use are remade.
    impl_->pixelsPerUnit = pixelsPerUnit;
    impl_->dropReleasedBitmaps();
    if (impl_->software) impl_->beginSoftwareFrame(clear);
    else impl_->clear(clear);
    if (impl_->recording) {
        impl_->current.clear = clear;
        impl_->current.pixelsPerUnit = pixelsPerUnit;
        impl_->current.draws.clear();
    }
}

void SdlRenderer::drawSprite(const SpriteDraw& d) {
    if (impl_->recording) impl_->current.draws.emplace_back(d);
    if (impl_->software) impl_->softwareSprite(d);
    else impl_->drawSprite(d);
}

void SdlRenderer::drawText(const TextDraw& d) {
    if (impl_->recording) impl_->current.draws.emplace_back(d);
    if (impl_->software) {
        // Captions change with the game (scores, counters): they end the backdrop's run.
        impl_->leadingOpen = false;
        impl_->startDrawing();
    }
    impl_->drawText(d);
}

void SdlRenderer::endFrame() {
    if (impl_->software) impl_->startDrawing();
    SDL_RenderPresent(impl_->renderer);
    if (impl_->software) impl_->endSoftwareFrame();
    if (impl_->recording) {
        std::swap(impl_->last, impl_->current);
        impl_->hasLast = true;
    }
}

ScreenSize SdlRenderer::drawableSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {w, h};
}

void SdlRenderer::rasteriseAll(float pixelsPerUnit) {
    impl_->pixelsPerUnit = pixelsPerUnit;
    impl_->warmUp();
}

bool SdlRenderer::savePng(const fs::path& file) {
    if (impl_->target) return writePng(impl_->target, file);
    SDL_Surface* shot = impl_->windowFrame();
    const bool ok = shot && writePng(shot, file);
    SDL_FreeSurface(shot);
    return ok;
}

std::vector<uint8_t> SdlRenderer::encodePng() {
    if (impl_->target) return encodePngBytes(impl_->target);
    SDL_Surface* shot = impl_->windowFrame();
    std::vector<uint8_t> bytes = shot ? encodePngBytes(shot) : std::vector<uint8_t>{};
    SDL_FreeSurface(shot);
    return bytes;
}

void SdlRenderer::dropTextures() { impl_->dropTextures(); }

bool SdlRenderer::hasVsync() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(impl_->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace sky

#include "platform/sdl/FrameReplay.h"

#include <SDL_image.h>

#include <cstdio>
#include <new>

namespace sky {

void FrameReplay::beginFrame(Color clear, float pixelsPerUnit) {
    current_.clear = clear;
    current_.pixelsPerUnit = pixelsPerUnit;
    current_.draws.clear();
}

void FrameReplay::endFrame() {
    std::swap(last_, current_);
    hasLast_ = true;
}

SDL_Surface* FrameReplay::lastFrame(SDL_Renderer* renderer, const std::function<void(const Frame&)>& replay) const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return nullptr;
    bool ok = false;
    SDL_Texture* canvas = nullptr;
    if (hasLast_ && SDL_RenderTargetSupported(renderer))
        canvas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (canvas && SDL_SetRenderTarget(renderer, canvas) == 0) {
        replay(last_);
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

// IMG_SavePNG does not tell a failed write or close (a full disk) from success, so the file is
// opened and closed here, where every step can be checked.
bool writePng(SDL_Surface* surface, const std::filesystem::path& file) {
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
std::vector<uint8_t> encodePng(SDL_Surface* surface) {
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

}  // namespace sky

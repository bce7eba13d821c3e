#include "platform/sdl/Blitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace sky {

Uint8 channel(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void warn(const std::string& line) { std::fprintf(stderr, "skypop: %s\n", line.c_str()); }

namespace {

bool fullyOpaque(SDL_Surface* s) {
    if (s->format->Amask == 0) return true;
    if (s->format->BytesPerPixel != 4 || SDL_LockSurface(s) != 0) return false;
    const Uint32 mask = s->format->Amask;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & mask) != mask) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(s);
    return opaque;
}

// The alpha-first layout whose colour channels lie where they do in a screen of `format`, or
// nothing when our own copies can't draw on it. The blend treats the three channels alike, so
// the spans only need their pixels in the screen's own order.
Uint32 spansFor(Uint32 format) {
    switch (format) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: return SDL_PIXELFORMAT_ARGB8888;
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ABGR8888: return SDL_PIXELFORMAT_ABGR8888;
        default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

}  // namespace

Blitter::Blitter(SDL_Renderer* renderer, bool software, SDL_Surface* target, SDL_Window* window)
    : renderer_(renderer), software_(software), target_(target), window_(window) {
    if (const SDL_Surface* screen = screenSurface(); screen && spansFor(screen->format->format) != SDL_PIXELFORMAT_UNKNOWN)
        pixelFormat_ = spansFor(screen->format->format);
}

Blitter::~Blitter() { flush(); }

SDL_Texture* Blitter::upload(SDL_Surface* s) {
    SDL_Texture* t = software_ ? uploadForSpans(s) : SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // Software draws from spans, which skip blending opaque runs already.
    if (!software_ && fullyOpaque(s)) opaque_.insert(t);
    return t;
}

// In software the texture is made in the screen's order and its spans read its own pixels,
// which SDL's software renderer hands out where they are when the texture is locked: a sprite
// lies in memory once, not twice (a screen-high sky on a phone is tens of MB).
SDL_Texture* Blitter::uploadForSpans(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, pixelFormat_, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (!t) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    // Converted straight into the texture: no third copy on the way.
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0 || SDL_LockSurface(s) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    const bool converted = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, pixelFormat_, pixels, pitch) == 0;
    SDL_UnlockSurface(s);
    SDL_UnlockTexture(t);
    if (!converted) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    flush();  // a waiting copy may be of the spans replaced here
    encoded_.insert_or_assign(t, AlphaSpans(static_cast<const uint32_t*>(pixels), s->w, s->h, pitch / 4, true));
    return t;
}

void Blitter::encode(SDL_Texture* t, SDL_Surface* pixels) {
    if (!software_ || !t) return;
    flush();  // a waiting copy may be of the spans replaced here
    // The cache's pictures are ARGB8888 already, as a desktop's screen has them; the spans keep
    // pixels of their own, in the screen's order.
    SDL_Surface* ordered = pixels->format->format == pixelFormat_ ? pixels : SDL_ConvertSurfaceFormat(pixels, pixelFormat_, 0);
    if (!ordered) return;
    if (SDL_LockSurface(ordered) == 0) {
        encoded_.insert_or_assign(t, AlphaSpans(static_cast<const uint32_t*>(ordered->pixels), ordered->w, ordered->h, ordered->pitch / 4));
        SDL_UnlockSurface(ordered);
    }
    if (ordered != pixels) SDL_FreeSurface(ordered);
}

SDL_Surface* Blitter::pixelsOf(SDL_Texture* t) const {
    auto it = encoded_.find(t);
    if (it == encoded_.end()) return nullptr;
    const AlphaSpans& spans = it->second;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, spans.width(), spans.height(), 32, pixelFormat_);
    if (!s) return nullptr;
    spans.unpack(static_cast<uint32_t*>(s->pixels), s->pitch / 4);
    if (pixelFormat_ == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return argb;
}

void Blitter::release(SDL_Texture* t) {
    flush();
    encoded_.erase(t);
    opaque_.erase(t);
    SDL_DestroyTexture(t);
}

void Blitter::clear(Color c) {
    flush();
    known_ = false;
    // A screen is opaque whatever the camera says.
    SDL_SetRenderDrawColor(renderer_, channel(c.r), channel(c.g), channel(c.b), 255);
    SDL_RenderClear(renderer_);
}

void Blitter::copy(SDL_Texture* t, SDL_FRect dst, Color color, float angle, int flip) {
    if (software_) {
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
    const Uint8 r = channel(color.r), g = channel(color.g), b = channel(color.b), a = channel(color.a);
    const bool plain = flip == SDL_FLIP_NONE && std::fabs(angle) < 1e-3f;
    if (software_ && plain && (r & g & b & a) == 255 && blitEncoded(t, dst)) return;
    flush();
    drawnOver(dst, angle);
    SDL_SetTextureColorMod(t, r, g, b);
    SDL_SetTextureAlphaMod(t, a);
    if (!software_ && opaque_.count(t))
        SDL_SetTextureBlendMode(t, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // The plain copy is much cheaper in software (no rotated scratch image of the whole
    // sprite), and the full-screen veil is drawn every paused frame.
    if (plain) {
        if (software_) copyClipped(t, dst);
        else SDL_RenderCopyF(renderer_, t, nullptr, &dst);
        return;
    }
    // SDL turns clockwise; the engine's angles turn counter-clockwise on screen.
    SDL_RenderCopyExF(renderer_, t, nullptr, &dst, -double(angle), nullptr, SDL_RendererFlip(flip));
}

// The surface the software renderer draws on now, when that is the screen (not a texture).
SDL_Surface* Blitter::screenSurface() const {
    if (!software_ || SDL_GetRenderTarget(renderer_)) return nullptr;
    return target_ ? target_ : SDL_GetWindowSurface(window_);
}

// The screen's surface when our own copies can draw on it: 32-bit pixels with red, green and
// blue where the spans have them.
SDL_Surface* Blitter::pixelScreen() const {
    SDL_Surface* screen = screenSurface();
    if (!screen || spansFor(screen->format->format) != pixelFormat_) return nullptr;
    return screen;
}

bool Blitter::screenTakesPixels() const { return pixelScreen() != nullptr; }

// A 1:1 copy from the texture's spans onto the screen, placed as SDL's own software copy
// places it; false when it must go through the renderer.
bool Blitter::blitEncoded(SDL_Texture* t, const SDL_FRect& dst) {
    auto it = encoded_.find(t);
    if (it == encoded_.end() || int(dst.w) != it->second.width() || int(dst.h) != it->second.height()) return false;
    SDL_Surface* screen = pixelScreen();
    if (!screen) return false;
    if (waitingOn_ != screen) {
        flush();
        SDL_RenderFlush(renderer_);  // what the renderer was asked to draw before lands first
        waitingOn_ = screen;
    }
    waiting_.push_back({&it->second, int(dst.x), int(dst.y)});
    if (known_) drawn_.push_back({int(dst.x), int(dst.y), it->second.width(), it->second.height()});
    return true;
}

// Where a copy through SDL's renderer lands on the screen, generously: a turned copy within
// the circle round it, a filtered edge a pixel or two beyond.
void Blitter::drawnOver(SDL_FRect r, float angle) {
    if (!known_ || SDL_GetRenderTarget(renderer_)) return;
    if (std::fabs(angle) >= 1e-3f) {
        const float side = std::hypot(r.w, r.h);
        r = {r.x + r.w * 0.5f - side * 0.5f, r.y + r.h * 0.5f - side * 0.5f, side, side};
    }
    const int x0 = int(std::floor(r.x)) - 2, y0 = int(std::floor(r.y)) - 2;
    drawn_.push_back({x0, y0, int(std::ceil(r.x + r.w)) + 2 - x0, int(std::ceil(r.y + r.h)) + 2 - y0});
}

bool Blitter::lay(const uint32_t* pixels, int width, int height) {
    SDL_Surface* screen = pixelScreen();
    if (!screen || screen->w != width || screen->h != height) return false;
    flush();
    SDL_RenderFlush(renderer_);
    under_ = pixels;
    waitingOn_ = screen;
    restoreAll_ = !known_ || knownUnder_ != pixels || knownScreen_ != screen || knownPixels_ != screen->pixels ||
                  knownWidth_ != screen->w || knownHeight_ != screen->h;
    restoring_.swap(drawn_);
    drawn_.clear();
    known_ = true;
    knownUnder_ = pixels;
    knownScreen_ = screen;
    knownPixels_ = screen->pixels;
    knownWidth_ = screen->w;
    knownHeight_ = screen->h;
    return true;
}

bool Blitter::changedThisFrame(std::vector<PixelRect>& rects) const {
    // Laid on a screen that held the same picture: it was put back where the frame before drew
    // and drawn on where this one did, nowhere else.
    if (!known_ || restoreAll_) return false;
    for (const auto* list : {&restoring_, &drawn_})
        for (const PixelRect& r : *list) {
            const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
            const int x1 = std::min(r.x + r.width, knownWidth_), y1 = std::min(r.y + r.height, knownHeight_);
            if (x0 < x1 && y0 < y1) rects.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    return true;
}

// Rows top to bottom of the picture laid, where they may not hold it now.
void Blitter::restore(uint32_t* rows, int pitch, int width, int top, int bottom) const {
    auto copy = [&](int y, int x0, int x1) {
        std::memcpy(rows + std::ptrdiff_t(y) * pitch + x0, under_ + std::ptrdiff_t(y) * width + x0,
                    size_t(x1 - x0) * sizeof(uint32_t));
    };
    if (restoreAll_) {
        for (int y = top; y < bottom; ++y) copy(y, 0, width);
        return;
    }
    for (const PixelRect& r : restoring_) {
        const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, width);
        const int y0 = std::max(r.y, top), y1 = std::min(r.y + r.height, bottom);
        for (int y = y0; x0 < x1 && y < y1; ++y) copy(y, x0, x1);
    }
}

void Blitter::flush() {
    SDL_Surface* screen = waitingOn_;
    if (!screen) return;
    waitingOn_ = nullptr;
    if (SDL_LockSurface(screen) == 0) {
        auto* rows = static_cast<uint32_t*>(screen->pixels);
        const int pitch = screen->pitch / 4;
        const SDL_Rect& c = screen->clip_rect;
        // About 128 KB of screen a band, well inside a core's own cache, when a picture is laid
        // under the copies; over a cleared screen nothing is read twice, and each copy is
        // better made in one go.
        const int band = under_ ? std::max(8, (128 << 10) / std::max(1, screen->pitch)) : screen->h;
        for (int top = 0; top < screen->h; top += band) {
            const int bottom = std::min(screen->h, top + band);
            if (under_) restore(rows, pitch, screen->w, top, bottom);
            const int y0 = std::max(top, c.y), y1 = std::min(bottom, c.y + c.h);
            if (y1 <= y0) continue;
            const PixelRect clip{c.x, y0, c.w, y1 - y0};
            auto inBand = [&](const Waiting& w) { return w.y < y1 && w.y + w.spans->height() > y0; };
            // Copies land all over the screen, which a clear has pushed out of the core's own
            // cache: the next copy's rows are asked for while this one is made.
            for (size_t i = 0; i < waiting_.size(); ++i) {
                if (i + 1 < waiting_.size() && inBand(waiting_[i + 1]))
                    waiting_[i + 1].spans->prefetchOnto(rows, pitch, clip, waiting_[i + 1].x, waiting_[i + 1].y);
                if (inBand(waiting_[i])) waiting_[i].spans->drawOnto(rows, pitch, clip, waiting_[i].x, waiting_[i].y);
            }
        }
        SDL_UnlockSurface(screen);
    }
    waiting_.clear();
    under_ = nullptr;
}

// SDL's software renderer scales a copy that crosses the edge of the screen through a
// scratch image of its full size: for the veil behind an overlay, forty screens' worth of
// memory every frame. So only the texels that can show are handed over.
void Blitter::copyClipped(SDL_Texture* t, const SDL_FRect& dst) {
    int tw = 0, th = 0, ow = 0, oh = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (tw <= 0 || th <= 0) return;
    if (dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= float(ow) && dst.y + dst.h <= float(oh)) {
        SDL_RenderCopyF(renderer_, t, nullptr, &dst);
        return;
    }
    const float sx = dst.w / float(tw), sy = dst.h / float(th);
    const int x0 = std::max(0, int(std::floor(-dst.x / sx))), x1 = std::min(tw, int(std::ceil((float(ow) - dst.x) / sx)));
    const int y0 = std::max(0, int(std::floor(-dst.y / sy))), y1 = std::min(th, int(std::ceil((float(oh) - dst.y) / sy)));
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
    const SDL_FRect part{dst.x + float(x0) * sx, dst.y + float(y0) * sy, float(x1 - x0) * sx, float(y1 - y0) * sy};
    SDL_RenderCopyF(renderer_, t, &src, &part);
}

}  // namespace sky

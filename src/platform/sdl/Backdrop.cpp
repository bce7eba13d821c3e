/*
 * Compares a frame's sprite draws by position with those the backdrop was composed from, and puts
 * nothing on the screen while they agree. beginFrame() resets the match, sprite() advances it, and
 * startDrawing() settles what lies underneath before the first real draw; endFrame() then decides
 * whether to compose anew. A frame whose draws were all held back shows nothing until
 * startDrawing() runs, so that must come before presenting.
 */
#include "platform/sdl/Backdrop.h"

#include <algorithm>

#include "platform/sdl/Blitter.h"
#include "platform/sdl/SpriteCache.h"

namespace sky {

Backdrop::Backdrop(Blitter& blitter, const SpriteCache& sprites, Uint32 screenFormat,
                   std::function<void(const SpriteDraw&)> draw)
    : blitter_(blitter), sprites_(sprites), screenFormat_(screenFormat), draw_(std::move(draw)), seen_(sprites.generation()) {}

Backdrop::~Backdrop() { drop(); }

void Backdrop::drop() {
    blitter_.flush();  // copies waiting over the laid pixels read them until they are drawn
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    width_ = height_ = 0;
    clear_ = {};
    pixelsPerUnit_ = 0;
    draws_.clear();
    pixels_.clear();
    // The blitter tells a laid picture by its address, which the vector can use again for other
    // pixels.
    blitter_.forgetScreen();
}

bool Backdrop::stale() const { return sprites_.generation() != seen_; }

bool Backdrop::fits(Color clear) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(blitter_.renderer(), &w, &h);
    // Either store will do, as only one is kept once the pixels are read back. Alpha is left out
    // because the blitter clears to opaque whatever it is.
    return (texture_ || !pixels_.empty()) && width_ == w && height_ == h && pixelsPerUnit_ == framePixelsPerUnit_ && clear_.r == clear.r &&
           clear_.g == clear.g && clear_.b == clear.b;
}

void Backdrop::beginFrame(Color clear, float pixelsPerUnit) {
    frameClear_ = clear;
    framePixelsPerUnit_ = pixelsPerUnit;
    std::swap(leading_, previousLeading_);
    leading_.clear();
    leadingOpen_ = true;
    drawing_ = false;
    matched_ = 0;
    // With no draws to match, nothing is held back this frame. The counts in unchangedFor_ stay,
    // so endFrame() can compose again at once if the draws still repeat.
    if (stale() || !fits(clear)) draws_.clear();
    seen_ = sprites_.generation();
}

void Backdrop::sprite(const SpriteDraw& d) {
    if (leadingOpen_) leading_.push_back(d);
    if (!drawing_ && matched_ < draws_.size() && d == draws_[matched_]) {
        ++matched_;
        return;
    }
    startDrawing();
    draw_(d);
}

void Backdrop::endRun() {
    leadingOpen_ = false;
    startDrawing();
}

void Backdrop::startDrawing() {
    if (drawing_) return;
    drawing_ = true;
    // The backdrop serves only whole: with 5 of its 6 draws matched it would show the sixth too,
    // so those 5 are drawn singly below.
    if (matched_ > 0 && matched_ == draws_.size() && !stale()) {
        if (!pixels_.empty() && blitter_.lay(pixels_.data(), width_, height_)) return;
        if (texture_) {
            blitter_.flush();
            blitter_.forgetScreen();
            SDL_RenderCopy(blitter_.renderer(), texture_, nullptr, nullptr);
            return;
        }
    }
    blitter_.clear(frameClear_);
    for (size_t i = 0; i < matched_; ++i) draw_(draws_[i]);
}

void Backdrop::endFrame() {
    constexpr int kBackdropFrames = 30;
    unchangedFor_.resize(leading_.size());
    size_t run = 0;
    for (size_t i = 0; i < leading_.size(); ++i) {
        const bool kept = i < previousLeading_.size() && leading_[i] == previousLeading_[i];
        // A new or changed draw starts at 0 and the count stops at 30. Counts of 30, 30, 12, 30
        // give a run of 2, since a later draw can't go beneath one that still changes.
        unchangedFor_[i] = kept ? std::min(unchangedFor_[i] + 1, kBackdropFrames) : 0;
        if (run == i && unchangedFor_[i] >= kBackdropFrames) ++run;
    }
    if (run == 0 || (run == draws_.size() && matched_ == run)) return;
    SDL_Renderer* renderer = blitter_.renderer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (!texture_ || width_ != w || height_ != h) {
        drop();
        texture_ = SDL_CreateTexture(renderer, screenFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!texture_) return;  // drawn in full every frame, as before
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        width_ = w;
        height_ = h;
    }
    blitter_.flush();
    // Asked before the target changes: with a texture as target the blitter reports no screen.
    const bool keepPixels = blitter_.screenTakesPixels();
    SDL_Texture* screen = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, texture_) != 0) {
        drop();
        return;
    }
    blitter_.clear(frameClear_);
    for (size_t i = 0; i < run; ++i) draw_(leading_[i]);
    // Our own copies lay it under a frame a band at a time, from pixels of its own.
    blitter_.forgetScreen();
    pixels_.clear();
    if (keepPixels) {
        pixels_.resize(size_t(w) * size_t(h));
        // If reading back fails, the empty vector keeps the texture alive below, and
        // startDrawing() copies that instead.
        if (SDL_RenderReadPixels(renderer, nullptr, blitter_.pixelFormat(), pixels_.data(), w * 4) != 0) pixels_.clear();
    }
    SDL_SetRenderTarget(renderer, screen);
    // Laid from its pixels, the texture is not needed until the backdrop is composed again:
    // a screen's worth of memory less.
    if (!pixels_.empty()) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    clear_ = frameClear_;
    pixelsPerUnit_ = framePixelsPerUnit_;
    draws_.assign(leading_.begin(), leading_.begin() + std::ptrdiff_t(run));
    seen_ = sprites_.generation();  // made from the textures as they are now
}

}  // namespace sky

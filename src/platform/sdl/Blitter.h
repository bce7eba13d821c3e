#pragma once
// Textures in and copies out, for every part of the SDL renderer. In software each texture
// also keeps its pixels as alpha spans, and a plain copy at full strength goes from those
// straight onto the screen's surface; copies SDL's software renderer would make slowly are cut
// down to what it does fast.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/object/Math.h"
#include "platform/sdl/AlphaSpans.h"

namespace sky {

// A colour channel of 0..1 as a byte.
Uint8 channel(float v);
// A problem with art or fonts, said on stderr; the game draws on without it.
void warn(const std::string& line);

class Blitter {
public:
    // `target` is the software renderer's canvas, or null when it draws into `window`.
    Blitter(SDL_Renderer* renderer, bool software, SDL_Surface* target, SDL_Window* window);
    ~Blitter();
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    bool software() const { return software_; }

    // A blended, smoothly scaled texture of the surface (which stays the caller's); null when
    // it can't be made.
    SDL_Texture* upload(SDL_Surface* s);
    // Keeps the pixels of `t` for plain copies in software (a texture drawn into, say).
    void encode(SDL_Texture* t, SDL_Surface* pixels);
    // The pixels encode() kept of `t`, as a new ARGB8888 surface (clear pixels 0); null when
    // none were kept.
    SDL_Surface* pixelsOf(SDL_Texture* t) const;
    // Destroys a texture made by upload() and what encode() kept of it.
    void release(SDL_Texture* t);

    void clear(Color c);
    // An opaque picture of the screen's size and format under what is drawn next, for the
    // still backdrop; false when the screen can't take it (drawn some other way then).
    bool lay(const uint32_t* pixels, int width, int height);
    // Whether lay() can work here: a software screen of 32-bit pixels.
    bool screenTakesPixels() const;
    // The order of the pixels lay() takes: the screen's own, ARGB8888 or ABGR8888 (a browser's
    // canvas holds its bytes red first).
    Uint32 pixelFormat() const { return pixelFormat_; }
    // Puts on the screen what is waiting: called before anything else reads or draws it.
    void flush();
    // After flush(): where the screen may differ from the frame before, into `rects`; false
    // when that may be anywhere.
    bool changedThisFrame(std::vector<PixelRect>& rects) const;
    // The picture last laid has changed, or the screen was drawn on some other way.
    void forgetScreen() { known_ = false; }
    // Colour and alpha multiplied in, turned counter-clockwise by `angle` degrees, mirrored by
    // SDL_RendererFlip bits.
    void copy(SDL_Texture* t, SDL_FRect dst, Color color, float angle, int flip);

private:
    SDL_Texture* uploadForSpans(SDL_Surface* s);
    SDL_Surface* screenSurface() const;
    SDL_Surface* pixelScreen() const;
    void drawnOver(SDL_FRect r, float angle);
    void restore(uint32_t* rows, int pitch, int width, int top, int bottom) const;
    bool blitEncoded(SDL_Texture* t, const SDL_FRect& dst);
    void copyClipped(SDL_Texture* t, const SDL_FRect& dst);

    SDL_Renderer* renderer_;
    bool software_;
    SDL_Surface* target_;
    SDL_Window* window_;
    Uint32 pixelFormat_ = SDL_PIXELFORMAT_ARGB8888;
    // SDL's software renderer may not encode its own textures that have an alpha channel, so
    // every copy blends every pixel; as spans, the clear pixels are skipped, the opaque ones
    // copied a row at a time and only the rim blended. SDL's own run-length encoding does
    // the same but copies and blends a pixel at a time, a balloon at several times the cost
    // of copying its pixels.
    std::unordered_map<SDL_Texture*, AlphaSpans> encoded_;
    // Textures with no pixel less than opaque, drawn at full strength without blending: a
    // GPU in software (a browser without one) then writes the screen-filling sky instead of
    // reading every pixel under it back to blend, which was a third of a phone's frame.
    std::unordered_set<SDL_Texture*> opaque_;
    // Copies from spans, and the picture laid under them, wait for flush(). With a picture laid
    // under them it draws them a band of rows at a time: the whole screen is larger than the
    // cache, and a rim's pixels read back from the band just written cost a fraction of those
    // read from memory. Over a cleared screen it draws them all at once.
    struct Waiting {
        const AlphaSpans* spans;
        int x, y;
    };
    std::vector<Waiting> waiting_;
    const uint32_t* under_ = nullptr;
    SDL_Surface* waitingOn_ = nullptr;
    // A frame laid on the same picture as the one before only puts it back where that frame
    // drew over it: a play screen's balloons cover a fraction of the sky. Known while the
    // screen holds the picture and what was drawn over it, in drawn_, since it was laid.
    bool known_ = false;
    const uint32_t* knownUnder_ = nullptr;
    SDL_Surface* knownScreen_ = nullptr;
    void* knownPixels_ = nullptr;
    int knownWidth_ = 0, knownHeight_ = 0;
    std::vector<PixelRect> drawn_, restoring_;
    bool restoreAll_ = false;
};

}  // namespace sky

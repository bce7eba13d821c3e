#pragma once
// Textures in and copies out, for every part of the SDL renderer. In software each texture
// also keeps its pixels run-length encoded, and a plain copy at full strength goes from those
// straight onto the screen's surface; copies SDL's software renderer would make slowly are cut
// down to what it does fast.
#include <SDL.h>

#include <string>
#include <unordered_map>

#include "platform/object/Math.h"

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
    // Destroys a texture made by upload() and what encode() kept of it.
    void release(SDL_Texture* t);

    void clear(Color c);
    // Colour and alpha multiplied in, turned counter-clockwise by `angle` degrees, mirrored by
    // SDL_RendererFlip bits.
    void copy(SDL_Texture* t, SDL_FRect dst, Color color, float angle, int flip);

private:
    SDL_Surface* screenSurface() const;
    bool blitEncoded(SDL_Texture* t, const SDL_FRect& dst);
    void copyClipped(SDL_Texture* t, const SDL_FRect& dst);

    SDL_Renderer* renderer_;
    bool software_;
    SDL_Surface* target_;
    SDL_Window* window_;
    // SDL's software renderer may not encode its own textures that have an alpha channel, so
    // every copy blends every pixel; encoded, the clear pixels are skipped and the opaque ones
    // copied in runs, which makes a balloon's copy seven times faster.
    std::unordered_map<SDL_Texture*, SDL_Surface*> encoded_;
};

}  // namespace sky

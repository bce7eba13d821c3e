#include "platform/sdl/SdlImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>

#include "platform/sdl/Desktop.h"

namespace sky {

Picture SdlImageDecoder::decodeMeasured(std::span<const uint8_t> bytes, const PictureHeader& header) const {
    if (header.format == PictureFormat::Png && !pngChunksEndInside(bytes))
        throw DecodeError("the PNG's chunks run past the end of the file");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) throw DecodeError(SDL_GetError());
    // The format is the one the header was read as, so its own loader is called by name:
    // IMG_LoadTyped_RW goes by what the bytes look like and heeds the type only for formats
    // without a signature, so a "JPEG" that looked wrong to it was drawn as whatever else it
    // resembled (an SVG, at a size of its own).
    SDL_Surface* decoded = header.format == PictureFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) throw DecodeError(IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) throw DecodeError(SDL_GetError());
    Picture p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.rgba[size_t(y) * size_t(p.width) * 4], static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    size_t(p.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return p;
}

std::unique_ptr<ImageDecoder> createImageDecoder() { return std::make_unique<SdlImageDecoder>(); }

}  // namespace sky

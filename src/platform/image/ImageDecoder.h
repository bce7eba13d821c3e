#pragma once
// Pictures decoded from PNG or JPEG bytes, and the interface of the backend that decodes them.
// The engine itself decodes no image formats; the SDL backend does it with SDL2_image. What the
// engine does is measure a picture first and refuse one too big to decode on a phone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/image/PictureHeader.h"

namespace sky {

// Pixels in memory, 8-bit RGBA, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The rectangle with its corner at the lower-left of the picture, clamped to the picture.
    Picture lowerLeft(int w, int h) const;
    // Alpha set to opaque everywhere, as a picture kept in RGB would be.
    void dropAlpha();
    // Each square of factor x factor pixels averaged into one (the edges' partial squares too).
    Picture shrunk(int factor) const;
};

// A catalogue's picture is a thumbnail or a full-screen ad, and the largest screen the game
// fills is a 4K display (3840x2160, either way up): a picture beyond that shows no more and
// costs a phone 33 MB and more decoded. So a picture must fit inside that screen.
inline constexpr uint32_t kMaxPictureLongSide = 3840;
inline constexpr uint32_t kMaxPictureShortSide = 2160;
// Encoders write a progressive JPEG in 10 scans or so (libjpeg's default script has 10, the
// most searched-for scripts a few dozen); each scan costs a pass over the whole picture.
inline constexpr size_t kMaxJpegScans = 64;
// A real ad picture is a few hundred kilobytes; the cap leaves room for a large, plain JPEG.
inline constexpr size_t kMaxPictureFileBytes = 8 * 1024 * 1024;

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // Throws DecodeError with the reason when the bytes are no picture it can read, or when the
    // file or the size its header claims is over the caps. Those are checked first, for every
    // backend, so nothing over them is ever decoded.
    Picture decode(std::span<const uint8_t> bytes) const;
    // The header of bytes within the caps; throws DecodeError as decode() does for the rest.
    // For a decoder of another kind (the browser's own) to be handed only what passed.
    static PictureHeader measure(std::span<const uint8_t> bytes);
    // Throws DecodeError when a picture file of this many bytes is over the cap: a caller can
    // ask before it reads the file into memory.
    static void checkFileBytes(uintmax_t bytes);

protected:
    // The backend's part: bytes whose header was read and found within the caps.
    virtual Picture decodeMeasured(std::span<const uint8_t> bytes, const PictureHeader& header) const = 0;
};

}  // namespace sky

#pragma once
// Pictures decoded from PNG or JPEG bytes, and the interface of the backend that decodes them.
// The engine itself reads no image formats; the SDL backend does it with SDL2_image.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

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
};

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // Throws DecodeError with the reason when the bytes are no picture it can read.
    virtual Picture decode(std::span<const uint8_t> bytes) const = 0;
};

}  // namespace sky

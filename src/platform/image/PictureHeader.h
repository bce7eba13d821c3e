#pragma once
// The size a PNG or JPEG file claims, read from its header alone. Decoding a picture costs
// memory by its size, not by its file's: a few hundred bytes can claim 30000x30000 pixels,
// so a picture from the net is measured here before any decoder sees it.
#include <cstdint>
#include <span>
#include <stdexcept>

namespace sky {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class PictureFormat { Png, Jpeg };

struct PictureHeader {
    PictureFormat format = PictureFormat::Png;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The format and size from the PNG's IHDR chunk or the JPEG's first frame header (SOFn).
// Throws DecodeError when the bytes are neither, or their header is cut short or broken.
PictureHeader readPictureHeader(std::span<const uint8_t> bytes);

}  // namespace sky

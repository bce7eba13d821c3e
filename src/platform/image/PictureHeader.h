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

// The scans (SOS segments) of a JPEG, counted from the byte stream up to its end marker, or up
// to `stopAfter` + 1 when there are more. A progressive JPEG's decode costs a pass over every
// block of the picture per scan, however few bytes the scan has: thousands of empty scans
// make a small file that decodes for minutes. Counted here rather than by the decoding
// library, so the count is the same whichever backend decodes.
size_t countJpegScans(std::span<const uint8_t> bytes, size_t stopAfter);

// Whether a PNG's chunks, from the signature up to its IEND chunk, each lie whole inside the
// bytes. A reader that does not check its reads (SDL_image's PNG reader) finds the bytes of the
// last read again past the end, so a chunk that claims more than the file holds is read over
// and over, for ever.
bool pngChunksEndInside(std::span<const uint8_t> bytes);

}  // namespace sky

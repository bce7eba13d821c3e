#include "platform/image/PictureHeader.h"

#include <algorithm>
#include <array>

namespace sky {

namespace {

uint32_t bigEndian(std::span<const uint8_t> b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The PNG standard puts IHDR first: length 13, type, width, height, then the rest of it.
PictureHeader readPng(std::span<const uint8_t> b) {
    constexpr size_t kIhdrEnd = 8 + 4 + 4 + 13;
    if (b.size() < kIhdrEnd) throw DecodeError("the PNG header is cut short");
    const std::array<uint8_t, 4> ihdr = {'I', 'H', 'D', 'R'};
    if (bigEndian(b, 8, 4) != 13 || !std::equal(ihdr.begin(), ihdr.end(), b.begin() + 12))
        throw DecodeError("the PNG does not start with its IHDR header");
    return {PictureFormat::Png, bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
}

// Frame headers are SOF0..SOF15 less DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isFrameHeader(uint8_t marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the marker segments up to the first frame header, as the decoder will. Anything off
// the chain of markers is refused rather than searched past, so the size read here is the one
// the decoder reads.
PictureHeader readJpeg(std::span<const uint8_t> b) {
    size_t at = 2;
    for (;;) {
        if (at >= b.size()) throw DecodeError("the JPEG ends before its frame header");
        if (b[at] != 0xff) throw DecodeError("the JPEG's markers are broken");
        while (at < b.size() && b[at] == 0xff) ++at;  // fill bytes may pad a marker
        if (at >= b.size()) throw DecodeError("the JPEG ends before its frame header");
        const uint8_t marker = b[at++];
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // markers without a segment
        if (marker == 0xd9 || marker == 0xda) throw DecodeError("the JPEG has no frame header before its data");
        if (at + 2 > b.size()) throw DecodeError("the JPEG ends before its frame header");
        const size_t length = bigEndian(b, at, 2);
        if (length < 2) throw DecodeError("the JPEG's markers are broken");
        if (at + length > b.size()) throw DecodeError("the JPEG ends before its frame header");
        if (isFrameHeader(marker)) {
            // Length, sample precision, height, width.
            if (length < 8) throw DecodeError("the JPEG frame header is cut short");
            return {PictureFormat::Jpeg, bigEndian(b, at + 5, 2), bigEndian(b, at + 3, 2)};
        }
        at += length;
    }
}

}  // namespace

size_t countJpegScans(std::span<const uint8_t> b, size_t stopAfter) {
    size_t scans = 0, at = 2;
    while (at + 1 < b.size() && scans <= stopAfter) {
        if (b[at] != 0xff) {
            ++at;  // entropy-coded data of the scan before
            continue;
        }
        const uint8_t marker = b[at + 1];
        // Stuffed bytes, fill bytes and restart markers all belong to the scan's data.
        if (marker == 0x00 || marker == 0xff || (marker >= 0xd0 && marker <= 0xd7)) {
            at += marker == 0xff ? 1 : 2;
            continue;
        }
        if (marker == 0xd9) break;
        at += 2;
        if (marker == 0x01) continue;
        if (at + 2 > b.size()) break;
        if (marker == 0xda) ++scans;
        at += std::max<size_t>(bigEndian(b, at, 2), 2);
    }
    return scans;
}

bool pngChunksEndInside(std::span<const uint8_t> b) {
    constexpr std::array<uint8_t, 4> iend = {'I', 'E', 'N', 'D'};
    size_t at = kPngSignature.size();
    // Length, type, data, CRC; a length past 2^31 - 1 is no PNG's.
    while (at + 8 <= b.size()) {
        const uint32_t length = bigEndian(b, at, 4);
        if (length > 0x7fffffffu || b.size() - at < 12 || b.size() - at - 12 < length) return false;
        if (std::equal(iend.begin(), iend.end(), b.begin() + at + 4)) return true;
        at += 12 + size_t(length);
    }
    return false;
}

PictureHeader readPictureHeader(std::span<const uint8_t> bytes) {
    if (bytes.empty()) throw DecodeError("the image file is empty");
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        return readPng(bytes);
    if (bytes.size() >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8) return readJpeg(bytes);
    throw DecodeError("not a PNG or JPEG image");
}

}  // namespace sky

#pragma once
// Picture files made byte by byte, so a test can have a real PNG of any claimed size (rows of
// zeros deflate to almost nothing) or a header that lies about what follows.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sky::test {

inline void appendBigEndian(std::string& s, uint32_t v, int bytes = 4) {
    for (int i = bytes - 1; i >= 0; --i) s += char((v >> (8 * i)) & 0xff);
}

inline void appendPngChunk(std::string& png, const std::string& type, const std::string& data) {
    appendBigEndian(png, uint32_t(data.size()));
    const std::string body = type + data;
    png += body;
    appendBigEndian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The signature and an IHDR of a one-bit grey picture of that size, and nothing after it.
inline std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    appendBigEndian(ihdr, width);
    appendBigEndian(ihdr, height);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter, no interlace
    appendPngChunk(png, "IHDR", ihdr);
    return png;
}

// A valid black PNG of that size: every row a filter byte and its bits, all zero.
inline std::string pngOfZeros(uint32_t width, uint32_t height) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    const std::vector<Bytef> zeros(1 << 16, 0);
    std::vector<Bytef> out(1 << 16);
    std::string idat;
    uint64_t left = uint64_t(height) * (1 + (uint64_t(width) + 7) / 8);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const uInt chunk = uInt(std::min<uint64_t>(left, zeros.size()));
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = chunk;
        left -= chunk;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png = pngHeaderOnly(width, height);
    appendPngChunk(png, "IDAT", idat);
    appendPngChunk(png, "IEND", "");
    return png;
}

// A JPEG whose frame header (SOF0 unless told) claims that size, after a JFIF segment; no
// picture data follows, so only its header can be read.
inline std::string jpegClaiming(uint16_t width, uint16_t height, uint8_t frameMarker = 0xc0) {
    std::string j = "\xff\xd8";
    j += std::string("\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    j += "\xff";
    j += char(frameMarker);
    j += std::string("\x00\x11\x08", 3);
    appendBigEndian(j, height, 2);
    appendBigEndian(j, width, 2);
    j += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    j += "\xff\xd9";
    return j;
}

// A progressive JPEG's markers with `scans` scans, each a one-component SOS header and a few
// bytes of data that hold a stuffed 0xff and a restart marker, as real scan data does. Only its
// markers can be read.
inline std::string jpegWithScans(size_t scans, uint16_t width = 64, uint16_t height = 64) {
    std::string j = jpegClaiming(width, height, 0xc2);
    j.resize(j.size() - 2);  // the end marker comes after the scans
    for (size_t i = 0; i < scans; ++i) j += std::string("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00\x12\xff\x00\x34\xff\xd0\x56", 17);
    return j + "\xff\xd9";
}

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace sky::test

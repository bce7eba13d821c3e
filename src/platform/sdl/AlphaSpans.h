#pragma once
// A picture with straight alpha kept as spans a row: most of a sprite is fully opaque or fully
// clear, so copying it onto an opaque screen is a memcpy of each opaque span, nothing for the
// clear ones, and a blend only of the rim's pixels between. Plain C++ on 32-bit pixels with alpha
// in the top byte (SDL's ARGB8888 or ABGR8888 in, the same order out: the blend treats the three
// colour channels alike), SSE2 for longer partial spans where the compiler
// offers it, so the same code serves the browser build.
#include <cstdint>
#include <vector>

namespace sky {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class AlphaSpans {
public:
    // `pitch` in pixels. The spans keep a copy of the pixels, or with `view` read them where
    // they are, which must then stay put and unchanged for as long as the spans live.
    AlphaSpans(const uint32_t* pixels, int width, int height, int pitch, bool view = false);

    int width() const { return width_; }
    int height() const { return height_; }
    // Blends the picture with its top-left at (x, y) onto opaque 32-bit pixels whose rows are
    // `pitch` pixels apart, changing only those inside `clip`: out = (s * a + d * (256 - a)) / 256,
    // rounded down, for each colour channel, as SDL's own blitters have it; alpha comes out opaque.
    void drawOnto(uint32_t* screen, int pitch, PixelRect clip, int x, int y) const;
    // The picture again, into rows `pitch` pixels apart: from a view exactly, from a copy with
    // its clear pixels as 0.
    void unpack(uint32_t* out, int pitch) const;
    // Asks for the screen's cache lines that drawOnto() with the same place will read and
    // write, so that they are on their way while something else is drawn.
    void prefetchOnto(const uint32_t* screen, int pitch, PixelRect clip, int x, int y) const;

private:
    struct Span {
        uint16_t x = 0, length = 0;
        bool opaque = false;
        uint32_t offset = 0;  // of its first pixel from base_
    };
    const uint32_t* base() const { return view_ ? view_ : pixels_.data(); }
    int width_, height_;
    std::vector<uint32_t> rowStart_;  // spans of row y: rowStart_[y] up to rowStart_[y + 1]
    std::vector<Span> spans_;
    std::vector<uint32_t> pixels_;  // the opaque and partial spans' pixels, one after the other
    const uint32_t* view_ = nullptr;  // or the picture's own, rows viewPitch_ pixels apart
    int viewPitch_ = 0;
};

}  // namespace sky

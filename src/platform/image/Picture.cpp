/*
 * Crops, shrinks and flattens RGBA pixels in memory; cropping and shrinking return a new picture,
 * while dropping alpha rewrites this one.
 */
#include <algorithm>
#include <cstring>

#include "platform/image/ImageDecoder.h"

namespace sky {

Picture Picture::lowerLeft(int w, int h) const {
    Picture out;
    out.width = std::clamp(w, 0, width);
    out.height = std::clamp(h, 0, height);
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    // For a height of 100 and a crop of 30 the copy starts at row 70, so the bottom rows are kept.
    const int firstRow = height - out.height;  // rows are stored from the top
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[size_t(y) * size_t(out.width) * 4], &rgba[(size_t(firstRow + y) * size_t(width)) * 4],
                    size_t(out.width) * 4);
    return out;
}

Picture Picture::shrunk(int factor) const {
    if (factor <= 1) return *this;
    Picture out;
    // Rounds up so leftover pixels get a square of their own: width 10 with factor 4 gives 3, the
    // last covering 2 columns.
    out.width = (width + factor - 1) / factor;
    out.height = (height + factor - 1) / factor;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // n counts only pixels inside the picture, so edge squares aren't darkened by dividing
            // by the full factor x factor.
            uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
            for (int sy = y * factor; sy < std::min(height, (y + 1) * factor); ++sy)
                for (int sx = x * factor; sx < std::min(width, (x + 1) * factor); ++sx, ++n)
                    for (int c = 0; c < 4; ++c) sum[c] += rgba[(size_t(sy) * size_t(width) + size_t(sx)) * 4 + size_t(c)];
            for (int c = 0; c < 4; ++c) out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum[c] / n);
        }
    return out;
}

void Picture::dropAlpha() {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

}  // namespace sky

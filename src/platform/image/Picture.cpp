/*
 * Crops a picture into a new one or makes it opaque in place, working directly on the RGBA bytes.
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
    // With height 10 and h 4 this is 6, so rows 6 to 9 are copied, still top first.
    const int firstRow = height - out.height;  // rows are stored from the top
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[size_t(y) * size_t(out.width) * 4], &rgba[(size_t(firstRow + y) * size_t(width)) * 4],
                    size_t(out.width) * 4);
    return out;
}

void Picture::dropAlpha() {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

}  // namespace sky

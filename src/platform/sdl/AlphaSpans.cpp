#include "platform/sdl/AlphaSpans.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sky {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kAhead = 4;  // rows

// One pixel over another, the three channels side by side in 16-bit lanes of a 64-bit word.
uint32_t blendPixel(uint32_t s, uint32_t d) {
    const uint64_t a = s >> 24;
    auto spread = [](uint32_t p) { return uint64_t(p & 0xFF) | (uint64_t(p & 0xFF00) << 8) | (uint64_t(p & 0xFF0000) << 16); };
    constexpr uint64_t kLanes = 0x00FF00FF00FFull;
    const uint64_t t = ((spread(s) * a + spread(d) * (256 - a)) >> 8) & kLanes;
    return kOpaque | uint32_t(t & 0xFF) | uint32_t((t >> 8) & 0xFF00) | uint32_t((t >> 16) & 0xFF0000);
}

void blendSpan(const uint32_t* s, uint32_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: the same sum as blendPixel().
    const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    auto two = [&](__m128i sp, __m128i dp) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, 0xFF), 0xFF);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sp, a), _mm_mullo_epi16(dp, _mm_sub_epi16(whole, a))), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = two(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = two(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i) d[i] = blendPixel(s[i], d[i]);
}

}  // namespace

AlphaSpans::AlphaSpans(const uint32_t* pixels, int width, int height, int pitch, bool view)
    : width_(std::clamp(width, 0, 0xFFFF)), height_(std::max(height, 0)), view_(view ? pixels : nullptr), viewPitch_(pitch) {
    rowStart_.reserve(size_t(height_) + 1);
    for (int y = 0; y < height_; ++y) {
        rowStart_.push_back(uint32_t(spans_.size()));
        const uint32_t* row = pixels + std::ptrdiff_t(y) * pitch;
        int taken = 0;  // where the last span ended
        for (int x = 0; x < width_;) {
            const uint32_t a = row[x] >> 24;
            int end = x + 1;
            if (a == 0) {
                while (end < width_ && (row[end] >> 24) == 0) ++end;
            } else {
                const bool opaque = a == 255;
                while (end < width_ && (row[end] >> 24) != 0 && ((row[end] >> 24) == 255) == opaque) ++end;
                if (!opaque) {
                    // A rim of one to three pixels is blended four at a time when it can take
                    // in clear pixels beside it, which the blend leaves exactly as they were.
                    auto clear = [&](int at) { return (row[at] >> 24) == 0; };
                    while ((end - x) % 4 != 0 && end < width_ && clear(end)) ++end;
                    while ((end - x) % 4 != 0 && x > taken && clear(x - 1)) --x;
                }
                taken = end;
                if (view_) {
                    spans_.push_back({uint16_t(x), uint16_t(end - x), opaque, uint32_t(std::ptrdiff_t(y) * pitch + x)});
                } else {
                    spans_.push_back({uint16_t(x), uint16_t(end - x), opaque, uint32_t(pixels_.size())});
                    pixels_.insert(pixels_.end(), row + x, row + end);
                }
            }
            x = end;
        }
    }
    rowStart_.push_back(uint32_t(spans_.size()));
}

void AlphaSpans::drawOnto(uint32_t* screen, int pitch, PixelRect clip, int x, int y) const {
    const int y0 = std::max(y, clip.y), y1 = std::min(y + height_, clip.y + clip.height);
    const int left = clip.x - x, right = clip.x + clip.width - x;  // the visible columns, in the picture's own
    for (int sy = y0; sy < y1; ++sy) {
        const int row = sy - y;
        uint32_t* out = screen + std::ptrdiff_t(sy) * pitch;
        for (uint32_t i = rowStart_[size_t(row)]; i < rowStart_[size_t(row) + 1]; ++i) {
            const Span& s = spans_[i];
            const int from = std::max(int(s.x), left), to = std::min(int(s.x) + int(s.length), right);
            if (from >= to) continue;
            const uint32_t* in = base() + s.offset + (from - s.x);
            if (s.opaque) {
                std::memcpy(out + x + from, in, size_t(to - from) * sizeof(uint32_t));
                continue;
            }
            // A rim's pixels are read as well as written, often from a screen that has left
            // the cache: the rim a few rows down lies about where it does here.
            if (sy + kAhead < y1) __builtin_prefetch(out + x + from + kAhead * pitch, 1);
            blendSpan(in, out + x + from, to - from);
        }
    }
}

void AlphaSpans::unpack(uint32_t* out, int pitch) const {
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = out + std::ptrdiff_t(y) * pitch;
        if (view_) {
            std::memcpy(row, view_ + std::ptrdiff_t(y) * viewPitch_, size_t(width_) * sizeof(uint32_t));
            continue;
        }
        std::fill(row, row + width_, 0u);
        for (uint32_t i = rowStart_[size_t(y)]; i < rowStart_[size_t(y) + 1]; ++i) {
            const Span& s = spans_[i];
            std::memcpy(row + s.x, base() + s.offset, size_t(s.length) * sizeof(uint32_t));
        }
    }
}

void AlphaSpans::prefetchOnto(const uint32_t* screen, int pitch, PixelRect clip, int x, int y) const {
    const int y0 = std::max(y, clip.y), y1 = std::min(y + height_, clip.y + clip.height);
    const int x0 = std::max(x, clip.x), x1 = std::min(x + width_, clip.x + clip.width);
    if (x1 <= x0) return;
    constexpr int kLine = 64 / sizeof(uint32_t);  // pixels
    for (int sy = y0; sy < y1; ++sy) {
        const uint32_t* row = screen + std::ptrdiff_t(sy) * pitch;
        // The first pixel of each line the row's part touches, and the last pixel's line.
        for (int px = x0; px < x1; px += kLine) __builtin_prefetch(row + px, 1);
        __builtin_prefetch(row + x1 - 1, 1);
    }
}

}  // namespace sky

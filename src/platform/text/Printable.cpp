/*
 * Makes UTF-8 text fit to show, by escaping its control characters or by cutting it at a character
 * count. Both functions step through the text by sequenceLength, which gives at least 1, so their
 * loops end and a cut never splits a well-formed sequence. No state is kept between calls.
 */
#include "platform/text/Printable.h"

namespace sky {

namespace {

// The length of the UTF-8 sequence that starts with this byte, or 1 for a stray byte.
size_t sequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The high bits of the lead byte give the length: 0xe2 >> 4 is 0xe, so three bytes.
    const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 1;
    if (at + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xc0) != 0x80) return 1;
    return n;
}

}  // namespace

std::string printable(std::string_view text, size_t maxBytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequenceLength(text, i);
        // The limit is held against the output, where an escaped byte takes four places; the dots
        // come on top of it.
        if (out.size() + n > maxBytes) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c0 = n == 1 && ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f);
        // U+0080..U+009F: a terminal reads U+009B as the start of an escape sequence, as ESC [.
        const bool c1 = n == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (c0 || c1) {
            for (size_t k = 0; k < n; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0xf];
            }
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string cutWithEllipsis(std::string_view text, size_t maxChars) {
    size_t i = 0, chars = 0;
    while (i < text.size() && chars < maxChars) {
        i += sequenceLength(text, i);
        ++chars;
    }
    // Text of exactly maxChars characters ends here too and gets no ellipsis.
    if (i >= text.size()) return std::string(text);
    return std::string(text.substr(0, i)) + "\xe2\x80\xa6";
}

}  // namespace sky

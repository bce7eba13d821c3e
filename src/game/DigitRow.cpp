#include "game/DigitRow.h"

#include <string>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void showDigits(Engine& e, std::span<const ObjectHandle> renderers, std::span<const Sprite> digits, int number,
                DigitAlign align) {
    constexpr char kBlank = '*';
    std::string chars = std::to_string(number);
    const size_t count = chars.size();
    const size_t n = renderers.size();
    for (size_t i = 0; i + count < n; ++i) {
        if (align == DigitAlign::Left) chars.push_back(kBlank);
        else chars.insert(chars.begin(), kBlank);
    }
    // Over the slots, not the characters: extra low-order digits are cut.
    for (size_t k = 0; k < n; ++k) {
        SpriteRenderer* r = e.spriteRenderer(renderers[k]);
        if (!r) continue;
        char c = chars[k];
        // A minus sign has no picture: it shows as a blank slot.
        if (c < '0' || c > '9' || size_t(c - '0') >= digits.size()) r->sprite = {};
        else r->sprite = digits[size_t(c - '0')];
    }
}

}  // namespace sky

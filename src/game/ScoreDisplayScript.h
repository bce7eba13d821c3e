/*
 * Holds the digit sprites and the slots that SetScore hands to showDigits.
 */
#pragma once
// The running score as digit sprites, left-aligned.
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class ScoreDisplayScript : public ComponentOf<ScoreDisplayScript> {
public:
    // Indexed by digit: the sprite for 7 is at index 7.
    std::vector<Sprite> sprites;
    // Most significant slot first.
    std::vector<ObjectHandle> renderers;

    void SetScore(int score);
    std::span<const Method> methods() const override;
    void remapRefs(const RefRemap& remap) override {
        for (auto& r : renderers) remap(r);
    }
};

}  // namespace sky

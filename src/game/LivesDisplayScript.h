/*
 * Holds the icon handles and the two sprites that SetLives switches them between.
 */
#pragma once
// Remaining lives as a row of icons.
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class LivesDisplayScript : public ComponentOf<LivesDisplayScript> {
public:
    // Order matters: lives are lost from the back, so the last handle is the first to show
    // finished.
    std::vector<ObjectHandle> renderers;
    Sprite lifeRemainingSprite;
    Sprite lifeFinishedSprite;

    void SetLives(int lives);
    std::span<const Method> methods() const override;
    void remapRefs(const RefRemap& remap) override {
        for (auto& r : renderers) remap(r);
    }
};

}  // namespace sky

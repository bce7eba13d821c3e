#pragma once
// The game-over panel: the score of the game just ended and the best score, right-aligned.
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class GameOverScript : public ComponentOf<GameOverScript> {
public:
    std::vector<Sprite> numberSprites;
    std::vector<ObjectHandle> currentScoreRenderers;
    std::vector<ObjectHandle> highScoreRenderers;

    void start() override;
    void SetCurrentScore(int currentScore);
    void SetHighestScore(int highestScore);
    std::span<const Method> methods() const override;
    void remapRefs(const RefRemap& remap) override {
        for (auto& r : currentScoreRenderers) remap(r);
        for (auto& r : highScoreRenderers) remap(r);
    }
};

}  // namespace sky

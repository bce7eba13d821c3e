#pragma once
// A looping flip-book: the frame shown is a pure function of scene time. A menu's character
// may count real time instead, so it keeps moving on a title whose game time stands still.
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class SpriteRenderer;

class ZombieAnimator : public ComponentOf<ZombieAnimator> {
public:
    std::vector<Sprite> sprites;
    float framesPerSecond = 0;
    bool unscaledTime = false;  // count real seconds since creation, not scene game time
    float restWhenLeftAloneFor = 0;  // real seconds without a press, then it holds its drawing; 0: never

    void start() override;
    void update() override;

private:
    bool hasRenderer = false;  // looked up by object each frame: no pointer kept across frames
    double createdAt = 0;      // unscaled time at creation
};

}  // namespace sky

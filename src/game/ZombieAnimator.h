#pragma once
// A looping flip-book: the frame shown is a pure function of scene time.
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class SpriteRenderer;

class ZombieAnimator : public ComponentOf<ZombieAnimator> {
public:
    std::vector<Sprite> sprites;
    float framesPerSecond = 0;

    void start() override;
    void update() override;

private:
    bool hasRenderer = false;  // looked up by object each frame: no pointer kept across frames
};

}  // namespace sky

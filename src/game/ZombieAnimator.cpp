/*
 * Works out the sprite from elapsed time at each update and keeps no frame counter, so a slow
 * frame skips drawings instead of delaying the loop.
 */
#include "game/ZombieAnimator.h"

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void ZombieAnimator::start() {
    hasRenderer = engine().spriteRenderer(object()) != nullptr;
    createdAt = engine().clock().unscaledTime;
}

void ZombieAnimator::update() {
    if (!hasRenderer || sprites.empty() || engine().leftAloneFor(restWhenLeftAloneFor)) return;
    const Clock& clock = engine().clock();
    const double t = unscaledTime ? clock.unscaledTime - createdAt : clock.timeSinceLevelLoad();
    long n = long(float(t) * framesPerSecond);
    // At 10 frames per second with 4 sprites, 0.75 s gives n = 7 and index 3.
    size_t index = size_t(n % long(sprites.size()));
    engine().spriteRenderer(object())->sprite = sprites[index];
}

}  // namespace sky

#include "game/ZombieAnimator.h"

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void ZombieAnimator::start() { hasRenderer = engine().spriteRenderer(object()) != nullptr; }

void ZombieAnimator::update() {
    if (!hasRenderer || sprites.empty()) return;
    long n = long(float(engine().clock().timeSinceLevelLoad()) * framesPerSecond);
    size_t index = size_t(n % long(sprites.size()));
    engine().spriteRenderer(object())->sprite = sprites[index];
}

}  // namespace sky

/*
 * Puts the object at a new random offset from a saved pose each frame, by less as shake_intensity
 * falls. start saves the pose, Shake sets the strength and update uses it up. Offsets never build
 * on each other, so a Shake during a shake starts again at full strength without drifting.
 */
#include "game/cameraShake.h"

#include "platform/Engine.h"

namespace sky {

std::span<const Method> cameraShake::methods() const {
    static const Method table[] = {method<&cameraShake::Shake>("Shake")};
    return table;
}

void cameraShake::start() {
    firstPosition = position();
    firstRotation = rotation();
}

void cameraShake::Shake() {
    originPosition = firstPosition;
    originRotation = firstRotation;
    shake_decay = 0.002f;
    shake_intensity = 0.1f;
}

void cameraShake::update() {
    if (!(shake_intensity > 0)) return;
    Random& rnd = engine().random();
    const float i = shake_intensity;
    setPosition(originPosition + rnd.insideUnitSphere() * i);
    // At the starting intensity of 0.1 each component moves by at most 0.2 * 0.1 = 0.02.
    float r1 = rnd.range(-i, i), r2 = rnd.range(-i, i), r3 = rnd.range(-i, i), r4 = rnd.range(-i, i);
    // Offset as given, not normalised: the engine reads the angle from the four components.
    setRotation({originRotation.x + 0.2f * r1, originRotation.y + 0.2f * r2, originRotation.z + 0.2f * r3,
                 originRotation.w + 0.2f * r4});
    shake_intensity = shake_intensity - shake_decay;
}

}  // namespace sky

#pragma once
// Shakes its object (meant for the camera) about where it stood when created, fading out
// over about 50 frames.
#include "platform/object/Component.h"

namespace sky {

class cameraShake : public ComponentOf<cameraShake> {
public:
    float shake_decay = 0;
    float shake_intensity = 0;

    void start() override;
    void update() override;
    void Shake();
    std::span<const Method> methods() const override;

private:
    Vec3 originPosition;
    Quat originRotation;
    Vec3 firstPosition;
    Quat firstRotation;
};

}  // namespace sky

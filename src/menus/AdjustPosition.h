#pragma once
// Pins its object every frame to a point given in percent of the screen, one unit in front
// of the camera.
#include "platform/object/Component.h"

namespace sky {

class AdjustPosition : public ComponentOf<AdjustPosition> {
public:
    float xPercentage = 0;  // 0 at the left edge
    float yPercentage = 0;  // 0 at the bottom edge

    void update() override;
};

}  // namespace sky

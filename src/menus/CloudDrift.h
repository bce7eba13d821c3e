#pragma once
// A decoration that drifts sideways across the view and comes back in on the other side. It
// moves by real time, so it keeps drifting on a screen whose game time stands still.
#include "platform/object/Component.h"

namespace sky {

class CloudDrift : public ComponentOf<CloudDrift> {
public:
    float unitsPerSecond = 0.3f;  // negative drifts to the left
    float restWhenLeftAloneFor = 0;  // real seconds without a press, then it stands still; 0: never

    void update() override;
};

}  // namespace sky

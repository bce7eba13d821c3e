#pragma once
// Keeps its object's picture out of the banner strip the ad network draws across the bottom of
// the screen, with a margin over it. It answers "adjustPosition" after whatever placed the object
// (add it after that component) and raises the object only when its bottom edge would sit in the
// strip: on a sharp screen a lift counted in screen pixels falls short of a strip that grows
// with the screen. Then it tells the object's other components by "positionAdjusted", so they
// can see where the object ends up.
#include "platform/object/Component.h"

namespace sky {

class ClearOfBanner : public ComponentOf<ClearOfBanner> {
public:
    float margin = 0;  // world units between the strip and the picture

    void adjustPosition();
    std::span<const Method> methods() const override;
};

}  // namespace sky

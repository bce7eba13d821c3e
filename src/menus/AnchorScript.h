#pragma once
// Moves its object once, when it is created, flush against a screen edge, a corner or the
// centre line, then tells the object's other components by "adjustPosition".
#include <cstdint>

#include "platform/object/Component.h"

namespace sky {

class AnchorScript : public ComponentOf<AnchorScript> {
public:
    enum class XAnchorLocations : int32_t { Left = 0, Center = 1, Right = 2, None = 3 };
    enum class YAnchorLocations : int32_t { Top = 0, Center = 1, Bottom = 2, None = 3 };

    XAnchorLocations xAnchorLocation = XAnchorLocations::Left;
    YAnchorLocations yAnchorLocation = YAnchorLocations::Top;

    void start() override;
};

}  // namespace sky

#pragma once
// Moves its object, when it is created, flush against a screen edge, a corner or the centre
// line, then tells the object's other components by "adjustPosition". A desktop window can
// change shape under a running scene, so it does the same again on "screenChanged"; on a
// screen that keeps its size it acts once.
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
    void screenChanged() { start(); }
    std::span<const Method> methods() const override;
};

}  // namespace sky

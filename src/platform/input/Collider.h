#pragma once
// A box that takes taps. Size zero means "the size of the object's sprite".
#include "platform/object/Component.h"

namespace sky {

class Collider : public ComponentOf<Collider> {
public:
    Vec2 size;    // local units
    Vec2 offset;  // local units
    bool contains(Vec3 worldPoint) const;
};

}  // namespace sky

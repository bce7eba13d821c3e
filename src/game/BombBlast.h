#pragma once
// On the bomb's burst: the screen gives a little jolt when a bomb goes off, so a child feels
// the difference from a balloon without losing anything.
#include "platform/object/Component.h"

namespace sky {

class BombBlast : public ComponentOf<BombBlast> {
public:
    void start() override;
};

}  // namespace sky

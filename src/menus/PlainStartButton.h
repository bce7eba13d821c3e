#pragma once
// What the six plain start buttons share: a press loads the play scene by name, whatever the
// game state, with the level parameters the last level button left.
#include "platform/object/Component.h"

namespace sky {

class PlainStartButton : public Component {
public:
    void onPress() override;
};

}  // namespace sky

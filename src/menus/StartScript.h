#pragma once
// The title screen's start button: opens the level choice while the game state lets it.
#include "platform/object/Component.h"

namespace sky {

class StartScript : public ComponentOf<StartScript> {
public:
    void start() override;
    void onPress() override;
    void onApplicationQuit() override;
};

}  // namespace sky

#pragma once
// The home button: back to the title, whatever the game state; the time scale stays.
#include "platform/object/Component.h"

namespace sky {

class HomeScript : public ComponentOf<HomeScript> {
public:
    void onPress() override;
};

}  // namespace sky

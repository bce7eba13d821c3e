#pragma once
// The play-again button: time runs again and the play scene starts anew.
#include "platform/object/Component.h"

namespace sky {

class LaunchAgainScript : public ComponentOf<LaunchAgainScript> {
public:
    void onRelease() override;
};

}  // namespace sky

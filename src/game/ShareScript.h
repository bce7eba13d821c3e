#pragma once
// The share button of the game-over panel: takes the screen as it is (the panel with the score
// and the best score) and opens the share popup with it. Only while the game is over.
#include "platform/object/Component.h"

namespace sky {

class ShareScript : public ComponentOf<ShareScript> {
public:
    void onRelease() override;
};

}  // namespace sky

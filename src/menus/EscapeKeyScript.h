#pragma once
// Desktop habit: Escape presses the button this sits on (the pause button in a game, the
// home button on the level screen), so the key goes through the very rules a tap does,
// input lock included.
#include "platform/object/Component.h"

namespace sky {

class EscapeKeyScript : public ComponentOf<EscapeKeyScript> {
public:
    void update() override;
};

}  // namespace sky

#pragma once
// Desktop habit: Escape taps the button this sits on (the pause button in a game, resume on
// the pause panel, the home button on the level screen, the close button of an ad or a
// question over them), as a phone's back button closes what is open or goes back, so
// the key goes through the very rules a tap does, input lock included. With several on
// screen the newest takes the key: it belongs to whatever was opened last, on top.
#include "platform/object/Component.h"

namespace sky {

class EscapeKeyScript : public ComponentOf<EscapeKeyScript> {
public:
    void update() override;
};

}  // namespace sky

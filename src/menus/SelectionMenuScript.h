#pragma once
// The level screen itself: taps are accepted and time runs again when it opens.
#include "platform/object/Component.h"

namespace sky {

class SelectionMenuScript : public ComponentOf<SelectionMenuScript> {
public:
    void start() override;
    void onApplicationQuit() override;
};

}  // namespace sky

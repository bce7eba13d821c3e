#pragma once
// The how-to-play overlay: holds the game until the child presses it.
#include "platform/object/Component.h"

namespace sky {

class PoppingScript : public ComponentOf<PoppingScript> {
public:
    void start() override;
    void onPress() override;
};

}  // namespace sky

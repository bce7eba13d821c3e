#pragma once
// The pause button of the play scene: pauses while the game is playing, then asks the ad
// pacing on "GoogleAd" whether an interstitial comes. Lifted above the screen's bottom strip
// once its anchor has placed it, and perhaps further by a component after it.
#include "platform/object/Component.h"

namespace sky {

class PauseButtonScript : public ComponentOf<PauseButtonScript> {
public:
    void onPress() override;
    void adjustPosition();
    // Logs where the button ends up once whatever lifts it after adjustPosition is done.
    void positionAdjusted();
    std::span<const Method> methods() const override;
};

}  // namespace sky

#pragma once
// Makes a sprite pulse: its alpha falls and rises, one step a frame, without end.
#include "platform/object/Component.h"
#include "platform/time/Routine.h"

namespace sky {

class FadeInOutObject : public ComponentOf<FadeInOutObject> {
public:
    // Real seconds without a press, then the pulse stops, shown at the top of its fade; 0: never.
    float restWhenLeftAloneFor = 0;

    void start() override;
    std::span<const Method> methods() const override;
    void StartFadeOut();
    void StartFadeIn();

    Routine FadeOut();
    Routine FadeIn();
};

}  // namespace sky

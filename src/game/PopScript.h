#pragma once
// The burst left where a balloon popped: spins to a random angle, shrinks and fades, with a pop.
#include "platform/audio/Audio.h"
#include "platform/object/Component.h"

namespace sky {

class PopScript : public ComponentOf<PopScript> {
public:
    AudioClip popSound;
    void start() override;
    std::span<const Method> methods() const override;

private:
    void remove();
};

}  // namespace sky

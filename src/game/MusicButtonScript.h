#pragma once
// The music button: switches the play scene's music on and off and keeps the choice in
// "MusicState" (0 on, 1 off).
#include <vector>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class Engine;

class MusicButtonScript : public ComponentOf<MusicButtonScript> {
public:
    std::vector<Sprite> states;  // [0] music on, [1] music off
    int currentState = 0;        // 0 on, 1 off: the button's own, not the game state

    void start() override;
    void onPress() override;

    static bool IsMusicEnabled(Engine& e);

private:
    void show();
};

}  // namespace sky

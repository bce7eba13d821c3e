#pragma once
// What the four level buttons share: on a press while the game state lets it and no other
// card has started a game this frame, the level parameters, the mode flags in the button's
// own order, the play scene at build index 2, then the analytics event. Each button supplies
// its flags and its event text.
#include <string_view>

#include "platform/object/Component.h"

namespace sky {

class LevelButton : public Component {
public:
    float interval = 0;  // becomes GameManager::startInterval
    float speed = 0;     // becomes GameManager::startSpeed

    void onPress() override;
    // Logs this button's analytics event; called only from the press.
    void googleAnalytics();

    static constexpr int kPlaySceneBuildIndex = 2;

protected:
    virtual void setFlags() = 0;
    virtual std::string_view eventText() const = 0;
};

}  // namespace sky

#include "menus/LevelButton.h"

#include <string>

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/Engine.h"

namespace sky {

void LevelButton::onPress() {
    // An overlay (an ad's confirmation, say) holds the input lock.
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Playing) return;
    // Two fingers on two cards in one frame: the first card pressed has chosen the game.
    if (engine().sceneLoadPending()) return;
    GameManager::startSpeed = speed;
    GameManager::startInterval = interval;
    setFlags();
    engine().loadScene(kPlaySceneBuildIndex);
    // The load happens at the frame's end, so the event is out before the game starts.
    googleAnalytics();
}

void LevelButton::googleAnalytics() {
    engine().analytics().logEvent(AnalyticsLogger::kEventJoinGroup, AnalyticsLogger::kParameterGroupId, eventText());
}

}  // namespace sky

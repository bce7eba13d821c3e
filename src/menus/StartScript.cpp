#include "menus/StartScript.h"

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/storage/Settings.h"

namespace sky {

// A title reached from a paused or ended game takes taps again; the time scale stays as it
// was until the level screen sets it.
void StartScript::start() { BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing; }

void StartScript::onPress() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Playing) return;
    engine().loadScene("Level");
}

void StartScript::onApplicationQuit() { engine().settings().setInt("msLoad", 1); }

}  // namespace sky

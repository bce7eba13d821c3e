/*
 * Restores the Playing state, without which LevelButton ignores presses, and normal time speed.
 */
#include "menus/SelectionMenuScript.h"

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/storage/Settings.h"

namespace sky {

void SelectionMenuScript::start() {
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
    engine().setTimeScale(1);
}

// The engine saves the settings after the quit steps, so no save is needed here.
void SelectionMenuScript::onApplicationQuit() { engine().settings().setInt("msLoad", 1); }

}  // namespace sky

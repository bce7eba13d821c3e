/*
 * Holds the shared game state at Paused, in which the pause and music buttons ignore presses,
 * until a press removes the overlay, restarts time and sets Playing.
 */
#include "game/PoppingScript.h"

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"

namespace sky {

void PoppingScript::start() { BalloonSpawner::currentState = BalloonSpawner::GameStates::Paused; }

void PoppingScript::onPress() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Paused) return;
    Engine& e = engine();
    if (ObjectHandle htp = e.findWithTag("HTP")) e.destroy(htp);
    e.setTimeScale(1);
    BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
}

}  // namespace sky

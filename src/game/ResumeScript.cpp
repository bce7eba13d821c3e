/*
 * Leaves the change of state to the spawner; without one a release does nothing.
 */
#include "game/ResumeScript.h"

#include "game/BalloonSpawner.h"

namespace sky {

void ResumeScript::onRelease() {
    if (BalloonSpawner* s = BalloonSpawner::find(engine())) s->ChangeGameState(BalloonSpawner::GameStates::Playing);
}

}  // namespace sky

/*
 * Builds the post text from the spawner's scores and opens the popup with it; in any state but
 * Over a release is ignored.
 */
#include "game/ShareScript.h"

#include "game/BalloonSpawner.h"
#include "game/SharePopupScript.h"
#include "platform/Engine.h"

namespace sky {

void ShareScript::onRelease() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Over) return;
    Engine& e = engine();
    const BalloonSpawner* s = BalloonSpawner::find(e);
    // Without a spawner both numbers read 0.
    SharePopupScript::Open(e, SharePopupScript::PostText(s ? s->score : 0, s ? s->maxScore : 0));
}

}  // namespace sky

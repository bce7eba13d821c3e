#include "menus/HighScript.h"

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"

namespace sky {

void HighScript::setFlags() {
    BalloonSpawner::isChallangeMode = false;
    GameManager::isChallengeMode = false;
    // The level flags stay as the last level left them: High is faster balloons under the
    // rules the child already knows.
}

}  // namespace sky

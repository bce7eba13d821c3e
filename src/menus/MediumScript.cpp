/*
 * Sets all four static mode flags, so no earlier challenge or level 1 choice reaches the play
 * scene.
 */
#include "menus/MediumScript.h"

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"

namespace sky {

void MediumScript::setFlags() {
    BalloonSpawner::isChallangeMode = false;
    GameManager::isChallengeMode = false;
    GameManager::isLevel1 = false;
    GameManager::isLevel2 = true;
}

}  // namespace sky

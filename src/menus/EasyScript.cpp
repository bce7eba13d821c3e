/*
 * Sets all four static mode flags, level 1 on and the rest off, before LevelButton requests the
 * play scene.
 */
#include "menus/EasyScript.h"

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"

namespace sky {

void EasyScript::setFlags() {
    BalloonSpawner::isChallangeMode = false;
    GameManager::isChallengeMode = false;
    GameManager::isLevel2 = false;
    GameManager::isLevel1 = true;
}

}  // namespace sky

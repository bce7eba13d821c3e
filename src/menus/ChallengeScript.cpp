/*
 * Writes every mode flag, the false ones too, since they are static and would otherwise keep an
 * earlier choice.
 */
#include "menus/ChallengeScript.h"

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"

namespace sky {

void ChallengeScript::setFlags() {
    BalloonSpawner::isChallangeMode = true;
    GameManager::isChallengeMode = true;
    GameManager::isLevel2 = false;
    GameManager::isLevel1 = false;
}

}  // namespace sky

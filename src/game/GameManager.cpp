#include "game/GameManager.h"

#include "platform/Engine.h"
#include "platform/storage/Settings.h"

namespace sky {

bool GameManager::isChallengeMode = false;
bool GameManager::isLevel2 = false;
bool GameManager::isLevel1 = false;
float GameManager::startSpeed = 0.5f;
float GameManager::startInterval = 1.0f;

std::span<const Method> GameManager::methods() const {
    static const Method table[] = {
        method<&GameManager::IncreaseDifficulty>("IncreaseDifficulty"),
        method<&GameManager::DeleteArrow>("DeleteArrow"),
    };
    return table;
}

void GameManager::start() {
    Engine& e = engine();
    e.invoke(*this, "IncreaseDifficulty", speedIncreaseInterval);
    e.setTimeScale(0);
    speed = startSpeed;
    ObjectHandle overlay = isChallengeMode ? goHTP_Challenge : isLevel2 ? goHTP_Level2 : goHTP_Level1;
    e.instantiate(overlay, {0, 0, 0});
    // Level 1 is the one game played without hearts. A game with no level flag (High chosen
    // first or after Challenge) keeps them on screen like any other, full, since nothing takes one.
    if (isLevel1)
        if (ObjectHandle lives = e.find("LivesDisplay")) e.destroy(lives);
}

void GameManager::IncreaseDifficulty() {
    if (!(speed > 0.5f)) return;  // the ramp ends for this scene
    speed -= decSpeed;
    engine().invoke(*this, "IncreaseDifficulty", speedIncreaseInterval);
}

void GameManager::DeleteArrow() {
    if (ObjectHandle arrow = engine().find("Arrow")) engine().destroy(arrow);
}

void GameManager::onApplicationQuit() { engine().settings().setInt("msLoad", 1); }

}  // namespace sky

/*
 * Fills both digit rows once, when the panel is created, from whatever spawner exists at that
 * moment. A later change of score shows only if SetCurrentScore or SetHighestScore is called
 * again.
 */
#include "game/GameOverScript.h"

#include "game/BalloonSpawner.h"
#include "game/DigitRow.h"

namespace sky {

std::span<const Method> GameOverScript::methods() const {
    static const Method table[] = {
        method<&GameOverScript::SetCurrentScore>("SetCurrentScore"),
        method<&GameOverScript::SetHighestScore>("SetHighestScore"),
    };
    return table;
}

void GameOverScript::start() {
    // With no spawner neither setter runs, and the slots are left as they were.
    if (BalloonSpawner* s = BalloonSpawner::find(engine())) {
        SetCurrentScore(s->score);
        SetHighestScore(s->maxScore);
    }
}

void GameOverScript::SetCurrentScore(int currentScore) {
    showDigits(engine(), currentScoreRenderers, numberSprites, currentScore, DigitAlign::Right);
}

void GameOverScript::SetHighestScore(int highestScore) {
    showDigits(engine(), highScoreRenderers, numberSprites, highestScore, DigitAlign::Right);
}

}  // namespace sky

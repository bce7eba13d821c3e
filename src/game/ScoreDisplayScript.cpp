/*
 * Keeps no score of its own: each SetScore redraws the row through showDigits, which clears the
 * blank slots.
 */
#include "game/ScoreDisplayScript.h"

#include "game/DigitRow.h"

namespace sky {

std::span<const Method> ScoreDisplayScript::methods() const {
    static const Method table[] = {method<&ScoreDisplayScript::SetScore>("SetScore")};
    return table;
}

void ScoreDisplayScript::SetScore(int score) { showDigits(engine(), renderers, sprites, score, DigitAlign::Left); }

}  // namespace sky

/*
 * Redraws the whole row from the given count, so calls may repeat or skip values.
 */
#include "game/LivesDisplayScript.h"

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

std::span<const Method> LivesDisplayScript::methods() const {
    static const Method table[] = {method<&LivesDisplayScript::SetLives>("SetLives")};
    return table;
}

void LivesDisplayScript::SetLives(int lives) {
    // With three icons and lives 2, icons 0 and 1 show remaining and icon 2 finished; 0 or less
    // finishes the whole row.
    for (size_t i = 0; i < renderers.size(); ++i)
        if (SpriteRenderer* r = engine().spriteRenderer(renderers[i]))
            r->sprite = int(i) > lives - 1 ? lifeFinishedSprite : lifeRemainingSprite;
}

}  // namespace sky

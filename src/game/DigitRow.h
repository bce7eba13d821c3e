#pragma once
// Shows a number as a row of digit sprites, left- or right-aligned; blank slots are cleared.
// Shared by the score display and the game-over panel, which differ only in alignment.
#include <span>
#include <vector>

#include "platform/object/Handle.h"
#include "platform/render/Sprite.h"

namespace sky {

class Engine;

enum class DigitAlign { Left, Right };

// `renderers` are objects carrying sprite renderers, most significant slot first; `digits`
// holds the sprite of digit d at index d.
void showDigits(Engine& e, std::span<const ObjectHandle> renderers, std::span<const Sprite> digits, int number,
                DigitAlign align);

}  // namespace sky

#pragma once
// Draws a sprite at its object's transform, tinted by colour (alpha included). Draw order:
// sorting layer, then order in layer, then creation.
#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class SpriteRenderer : public ComponentOf<SpriteRenderer> {
public:
    Sprite sprite;
    Color color;
    int sortingLayer = 0;
    int orderInLayer = 0;

    // World-space axis-aligned bounds of the drawn sprite; zero size at the position when
    // there is no sprite.
    Bounds bounds() const;
};

}  // namespace sky

#pragma once
// Text drawn centred on its object's position, above the sprites of the same layer.
#include <string>

#include "platform/object/Component.h"

namespace sky {

class UIText final : public ComponentOf<UIText> {
public:
    std::string text;
    float height = 0.4f;  // world units per line
    // World units the text must stay inside: broken into lines at its width, drawn smaller
    // until it fits its height. Zero: one line, as long as the text.
    Vec2 box{0, 0};
    Color color{0.17f, 0.17f, 0.32f, 1};
    int sortingLayer = 0;
    int orderInLayer = 0;
};

}  // namespace sky

#pragma once
// A line of text drawn at its object's position, above the sprites of the same layer.
#include <string>

#include "platform/object/Component.h"

namespace sky {

class UIText : public ComponentOf<UIText> {
public:
    std::string text;
    float height = 0.4f;  // world units per line
    Color color{0.17f, 0.17f, 0.32f, 1};
    int sortingLayer = 0;
    int orderInLayer = 0;
};

}  // namespace sky

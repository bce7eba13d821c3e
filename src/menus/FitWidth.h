#pragma once
// Shrinks its object, keeping its shape, until what it spans fits across the main camera's view
// with a margin each side; where the view is wide enough it stands at its own scale. Panels and
// cards drawn for a 9:16 phone would be cut at the sides of a narrower one. It does so when
// created and again on "screenChanged"; whatever hangs under the object shrinks with it.
#include "platform/object/Component.h"

namespace sky {

class FitWidth : public ComponentOf<FitWidth> {
public:
    float width = 0;      // world units the object spans at scale 1
    float scale = 1;      // its scale where it fits
    float margin = 0.1f;  // world units kept free at each side

    void start() override;
    void screenChanged() { start(); }
    std::span<const Method> methods() const override;
};

}  // namespace sky

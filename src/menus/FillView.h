#pragma once
// Scales its object's picture, keeping its shape, until it covers the whole view of the main
// camera around the object: the sky behind a scene, the dim veil under an overlay. It does so
// when created and again on "screenChanged", so no window shape shows an uncovered strip.
#include "platform/object/Component.h"

namespace sky {

class FillView : public ComponentOf<FillView> {
public:
    float minScale = 0;  // never smaller than this

    void start() override;
    void screenChanged() { start(); }
    std::span<const Method> methods() const override;
};

}  // namespace sky

#pragma once
// Grows its object, keeping its shape, until its picture stands at least a fingertip each way on
// the screen: 48 device-independent pixels, however short the window, however small the panel
// it sits on has been fitted, whatever scale the scene gave it. It never shrinks the object
// below that scale. It does so when created and again on "screenChanged", before the object's
// later components (an anchor that places it by its size) look at it. A scale that something
// else sets in between (a layout that sizes cards) is taken as the scene's new scale.
#include "platform/object/Component.h"
#include "platform/object/Math.h"

namespace sky {

class MinimumTapSize : public ComponentOf<MinimumTapSize> {
public:
    float dp = 48;  // the least size, each way, in device-independent pixels

    void start() override;
    void screenChanged() { start(); }
    std::span<const Method> methods() const override;

private:
    Vec3 sceneScale_{1, 1, 1};  // the scale the scene gave the object
    Vec3 grown_{};              // the scale set here last
};

}  // namespace sky

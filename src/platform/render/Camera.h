#pragma once
// Orthographic camera: the view's height is fixed (2 x orthographicSize world units) and its
// width follows the screen's aspect. Viewport points run 0..1 from the bottom-left; screen
// points are pixels from the bottom-left, with the depth from the camera as third component.
#include "platform/object/Component.h"

namespace sky {

class Camera final : public ComponentOf<Camera> {
public:
    float orthographicSize = 5;
    Color background{0.56f, 0.83f, 1.0f, 1};

    Vec3 viewportToWorld(Vec3 viewport) const;
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 worldToScreen(Vec3 world) const;
    Vec3 worldToViewport(Vec3 world) const;
    Bounds viewBounds() const;
    float aspect() const;
    float pixelsPerUnit() const;  // screen pixels per world unit
};

}  // namespace sky

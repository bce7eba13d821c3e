/*
 * Tests a world point against a box by moving the point into the object's own frame, so the box
 * itself stays axis-aligned around its offset.
 */
#include "platform/input/Collider.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

bool Collider::contains(Vec3 p) const {
    Engine& e = engine();
    Vec2 sz = size;
    if (sz.x == 0 && sz.y == 0)
        if (SpriteRenderer* r = e.spriteRenderer(object()); r && r->sprite) {
            const SpriteInfo& info = e.sprites().info(r->sprite);
            sz = {info.widthUnits(), info.heightUnits()};
        }
    // Into the object's own frame: undo position, rotation and scale.
    Vec3 c = e.worldPosition(object());
    Vec3 s = e.lossyScale(object());
    Vec2 l = rotate({p.x - c.x, p.y - c.y}, e.worldRotation(object()).zTurn().inverse());
    // A zero scale would divide by zero below, so a flattened object takes no taps. With scale 2
    // and width 1, a point 0.8 away gives 0.4, inside the half width 0.5.
    if (s.x == 0 || s.y == 0) return false;
    float lx = l.x / s.x - offset.x;
    float ly = l.y / s.y - offset.y;
    return std::fabs(lx) <= sz.x * 0.5f && std::fabs(ly) <= sz.y * 0.5f;
}

}  // namespace sky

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
    float a = -e.worldRotation(object()).zDegrees() * kDegToRad;
    float dx = p.x - c.x, dy = p.y - c.y;
    float lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
    if (s.x == 0 || s.y == 0) return false;
    lx = lx / s.x - offset.x;
    ly = ly / s.y - offset.y;
    return std::fabs(lx) <= sz.x * 0.5f && std::fabs(ly) <= sz.y * 0.5f;
}

}  // namespace sky

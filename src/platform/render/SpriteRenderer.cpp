#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/Engine.h"

namespace sky {

Bounds SpriteRenderer::bounds() const {
    Engine& e = engine();
    Vec3 p = e.worldPosition(object());
    if (!sprite) return {p.x, p.y, p.x, p.y};
    const SpriteInfo& info = e.sprites().info(sprite);
    Vec3 s = e.lossyScale(object());
    float hx = 0.5f * info.widthUnits() * std::fabs(s.x);
    float hy = 0.5f * info.heightUnits() * std::fabs(s.y);
    // The box of the rotated sprite, as a renderer's bounds are.
    Turn t = e.worldRotation(object()).zTurn();
    float c = std::fabs(t.cos), sn = std::fabs(t.sin);
    float ex = c * hx + sn * hy, ey = sn * hx + c * hy;
    return {p.x - ex, p.y - ey, p.x + ex, p.y + ey};
}

}  // namespace sky

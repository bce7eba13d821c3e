/*
 * Computes the world box enclosing a sprite after scale and turn.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/Engine.h"

namespace sky {

Bounds SpriteRenderer::bounds() const {
    Engine& e = engine();
    const WorldTransform w = e.worldTransform(object());
    const Vec3 p = w.position;
    if (!sprite) return {p.x, p.y, p.x, p.y};
    const SpriteInfo& info = e.sprites().info(sprite);
    // Mirroring makes a scale negative; fabs keeps min below max.
    float hx = 0.5f * info.widthUnits() * std::fabs(w.scale.x);
    float hy = 0.5f * info.heightUnits() * std::fabs(w.scale.y);
    // The box of the rotated sprite, as a renderer's bounds are.
    Turn t = w.rotation.zTurn();
    float c = std::fabs(t.cos), sn = std::fabs(t.sin);
    // At 90 degrees c is 0 and sn 1, so half extents 2 by 1 become 1 by 2.
    float ex = c * hx + sn * hy, ey = sn * hx + c * hy;
    return {p.x - ex, p.y - ey, p.x + ex, p.y + ey};
}

}  // namespace sky

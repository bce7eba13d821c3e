/*
 * Measures the picture's shorter side in screen pixels at the scene's scale, then enlarges both
 * axes by one factor if that side falls short.
 */
#include "menus/MinimumTapSize.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void MinimumTapSize::start() {
    Engine& e = engine();
    const Camera* cam = e.mainCamera();
    const SpriteRenderer* r = e.spriteRenderer(object());
    if (!cam || !r || !r->sprite) return;
    Transform& t = gameObject().transform;
    // Only a scale that differs from the last one set here is a new base; otherwise growth would
    // pile up with each screen change.
    if (t.localScale != grown_) sceneScale_ = t.localScale;
    const SpriteInfo& art = e.sprites().info(r->sprite);
    const Vec3 parent = t.parent ? e.lossyScale(t.parent) : Vec3{1, 1, 1};
    const float ppu = cam->pixelsPerUnit();
    const float onScreen = std::min(art.widthUnits() * std::fabs(sceneScale_.x * parent.x),
                                    art.heightUnits() * std::fabs(sceneScale_.y * parent.y)) * ppu;
    const float least = dp * e.screen().pixelsPerDp;
    // A side of 60 pixels where 96 are needed grows by 1.6; a picture of no size keeps its scale,
    // avoiding a division by zero.
    const float grow = onScreen > 0 ? std::max(1.0f, least / onScreen) : 1.0f;
    t.localScale = {sceneScale_.x * grow, sceneScale_.y * grow, sceneScale_.z};
    grown_ = t.localScale;
}

std::span<const Method> MinimumTapSize::methods() const {
    static const Method table[] = {method<&MinimumTapSize::screenChanged>("screenChanged")};
    return table;
}

}  // namespace sky

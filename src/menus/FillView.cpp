/*
 * Sets one scale for both axes from the view and the sprite's unscaled size, so a repeated run
 * doesn't build on the last result.
 */
#include "menus/FillView.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void FillView::start() {
    Engine& e = engine();
    const Camera* cam = e.mainCamera();
    const SpriteRenderer* r = e.spriteRenderer(object());
    if (!cam || !r || !r->sprite) return;
    const SpriteInfo& art = e.sprites().info(r->sprite);
    const Bounds view = cam->viewBounds();
    // The picture may stand off the view's centre: it must reach the farther edge each way.
    const Vec3 at = position();
    // With a view from -3 to 3 and the object at x = 1, the farther edge is 4 away, so the picture
    // must be 8 wide.
    const float halfW = std::max(std::abs(at.x - view.minX), std::abs(view.maxX - at.x));
    const float halfH = std::max(std::abs(at.y - view.minY), std::abs(view.maxY - at.y));
    const float wanted = std::max({minScale, 2 * halfW / art.widthUnits(), 2 * halfH / art.heightUnits()});
    GameObject& o = gameObject();
    const Vec3 parentScale = o.transform.parent ? e.lossyScale(o.transform.parent) : Vec3{1, 1, 1};
    // The parent's scale multiplies this one; dividing it out leaves the wanted scale in the
    // world.
    o.transform.localScale = {wanted / parentScale.x, wanted / parentScale.y, 1};
}

std::span<const Method> FillView::methods() const {
    static const Method table[] = {method<&FillView::screenChanged>("screenChanged")};
    return table;
}

}  // namespace sky

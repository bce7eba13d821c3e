/*
 * Moves the object sideways each update and wraps it half a picture width beyond the view's edge.
 */
#include "menus/CloudDrift.h"

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void CloudDrift::update() {
    Engine& e = engine();
    Camera* cam = e.mainCamera();
    if (!cam || e.leftAloneFor(restWhenLeftAloneFor)) return;
    const SpriteRenderer* r = e.spriteRenderer(object());
    const float half = r ? r->bounds().width() * 0.5f : 0;
    const Bounds view = cam->viewBounds();
    Vec3 p = position();
    p.x += unitsPerSecond * e.clock().unscaledDeltaTime;
    // With a view from -3 to 3 and half = 1, passing x = 4 puts it at -4.
    if (unitsPerSecond > 0 && p.x - half > view.maxX) p.x = view.minX - half;
    if (unitsPerSecond < 0 && p.x + half < view.minX) p.x = view.maxX + half;
    setPosition(p);
}

}  // namespace sky

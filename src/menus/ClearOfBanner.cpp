#include "menus/ClearOfBanner.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

namespace {

// How far up, in world units, a picture whose bottom edge is at world height `bottom` must go to
// stand `margin` world units above the banner strip; 0 when it already does.
float liftClearOfBanner(Engine& e, float bottom, float margin) {
    const Camera* cam = e.mainCamera();
    if (!cam) return 0;
    const float strip = float(smartBannerHeight(e.screen())) / cam->pixelsPerUnit();
    return std::max(0.0f, cam->viewBounds().minY + strip + margin - bottom);
}

}  // namespace

std::span<const Method> ClearOfBanner::methods() const {
    static const Method table[] = {method<&ClearOfBanner::adjustPosition>("adjustPosition")};
    return table;
}

void ClearOfBanner::adjustPosition() {
    const SpriteRenderer* r = engine().spriteRenderer(object());
    if (!r || !r->sprite) return;
    const float lift = liftClearOfBanner(engine(), r->bounds().minY, margin);
    if (lift > 0) {
        const Vec3 p = position();
        setPosition({p.x, p.y + lift, p.z});
    }
    engine().sendMessage(object(), "positionAdjusted");
}

}  // namespace sky

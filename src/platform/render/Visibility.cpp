// The visibility pass of a frame: an object whose sprite the main camera saw in the last pass
// and no longer sees is told so (onBecameInvisible), once.
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void Engine::checkVisibility() {
    const Camera* cam = mainCamera();
    if (!cam) return;
    const Bounds view = cam->viewBounds();
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        ObjectHandle h = order_[i];
        GameObject* o = object(h);
        if (!o || !o->renderer_ || o->removing_ || !o->activeSelf) continue;
        // A box around a point inside the view overlaps it whatever its size and turn, so
        // only a sprite whose centre is outside needs its bounds: few of them, in play.
        bool seen = false;
        if (o->renderer_->sprite) {
            const Vec3 p = object(o->transform.parent) ? worldPosition(h) : o->transform.localPosition;
            const bool centreIn = p.x > view.minX && p.x < view.maxX && p.y > view.minY && p.y < view.maxY;
            seen = centreIn || o->renderer_->bounds().overlaps(view);
        }
        bool wasSeen = o->seen_;
        o->seen_ = seen;
        if (wasSeen && !seen) {
            dispatch(h, kInvisible, [](Component& c) { c.onBecameInvisible(); });
            flushStarts();
        }
    }
}

}  // namespace sky

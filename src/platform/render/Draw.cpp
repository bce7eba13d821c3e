// The drawing pass of a frame: every active sprite renderer and text, in a stable order
// (sorting layer, then order in layer, then creation), placed through the main camera.
#include <algorithm>

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"

namespace sky {

void Engine::draw() {
    if (!renderer_) return;
    ScreenSize drawable = renderer_->drawableSize();
    if (drawable.width > 0 && drawable.height > 0) screen_ = drawable;
    const Camera* cam = mainCamera();
    if (!cam) {
        renderer_->beginFrame(Color{0, 0, 0, 1}, 1);
        renderer_->endFrame();
        return;
    }
    const float ppu = cam->pixelsPerUnit();
    drawList_.clear();
    for (ObjectHandle h : order_) {
        const GameObject* o = get(h);
        if (!o || (!o->renderer_ && !o->text_) || !activeInHierarchy(h)) continue;
        const auto* r = o->renderer_;
        int layer = r ? r->sortingLayer : o->text_->sortingLayer;
        int order = r ? r->orderInLayer : o->text_->orderInLayer;
        drawList_.push_back({o, layer, order});
    }
    // order_ is creation order already, so a stable sort keeps creation as the last key.
    std::stable_sort(drawList_.begin(), drawList_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    renderer_->beginFrame(cam->background, ppu);
    const float screenH = float(screen_.height);
    for (const DrawItem& item : drawList_) {
        const GameObject& o = *item.object;
        Vec3 p = cam->worldToScreen(worldPosition(o.handle()));
        float angle = worldRotation(o.handle()).zDegrees();
        if (const SpriteRenderer* r = o.renderer_; r && r->sprite) {
            const SpriteInfo& info = sprites_.info(r->sprite);
            Vec3 s = lossyScale(o.handle());
            renderer_->drawSprite({r->sprite, p.x, screenH - p.y, info.widthUnits() * s.x * ppu,
                                   info.heightUnits() * s.y * ppu, angle, r->color});
        }
        if (const UIText* t = o.text_; t && !t->text.empty()) {
            Vec3 s = lossyScale(o.handle());
            renderer_->drawText({t->text, p.x, screenH - p.y, t->height * s.y * ppu, t->color});
        }
    }
    renderer_->endFrame();
}

}  // namespace sky

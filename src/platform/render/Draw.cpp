// The drawing pass of a frame: every active sprite renderer and text, in a stable order
// (sorting layer, then order in layer, then creation), placed through the main camera.
#include <algorithm>
#include <stdexcept>

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"

namespace sky {

bool Engine::draw() {
    if (!renderer_) return false;
    // The renderer knows its size in pixels, not how many of them make a dp: that stays the
    // window's word. A drawable that changed since the window last said (a resize within the
    // frame) is a new screen, laid out at the start of the next frame.
    ScreenSize drawable = renderer_->drawableSize();
    if (drawable.width > 0 && drawable.height > 0) setScreen({drawable.width, drawable.height, screen_.pixelsPerDp});
    const Camera* cam = mainCamera();
    if (!cam) {
        renderer_->beginFrame(Color{0, 0, 0, 1}, 1);
        renderer_->endFrame();
        return true;
    }
    const float ppu = cam->pixelsPerUnit();
    drawList_.clear();
    for (ObjectHandle h : order_) {
        const GameObject* o = object(h);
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
    const float screenH = float(screen_.height);
    // Every draw of the frame goes through here twice at most: once to see whether the
    // picture changed at all, once to draw it.
    auto visit = [&](auto&& onSprite, auto&& onText) {
        for (const DrawItem& item : drawList_) {
            const GameObject& o = *item.object;
            const WorldTransform w = worldTransform(o.handle());
            Vec3 p = cam->worldToScreen(w.position);
            Vec3 s = w.scale;
            if (const SpriteRenderer* r = o.renderer_; r && r->sprite) {
                const SpriteInfo& info = sprites_.info(r->sprite);
                onSprite(SpriteDraw{r->sprite, p.x, screenH - p.y, info.widthUnits() * s.x * ppu,
                                    info.heightUnits() * s.y * ppu, w.rotation.zDegrees(), r->color});
            }
            if (const UIText* t = o.text_; t && !t->text.empty())
                onText(*t, p.x, screenH - p.y, s.y * ppu);
        }
    };

    // A still screen is not drawn again: the window keeps showing the last picture.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t n) {
        auto* b = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < n; ++k) hash = (hash ^ b[k]) * 1099511628211ull;
    };
    mix(&cam->background, sizeof(Color));
    mix(&ppu, sizeof ppu);
    mix(&screen_, sizeof screen_);
    visit(
        [&](const SpriteDraw& d) {
            float f[] = {d.centerX, d.centerY, d.width, d.height, d.angleDegrees, d.color.r, d.color.g, d.color.b, d.color.a};
            mix(&d.sprite.id, sizeof d.sprite.id);
            mix(f, sizeof f);
        },
        [&](const UIText& t, float x, float y, float toPixels) {
            float f[] = {x, y, toPixels, t.height, t.box.x, t.box.y, t.color.r, t.color.g, t.color.b, t.color.a};
            mix(t.text.data(), t.text.size());
            mix(f, sizeof f);
        });
    if (!redraw_ && hash == lastFrameHash_) return false;
    lastFrameHash_ = hash;
    redraw_ = false;

    renderer_->beginFrame(cam->background, ppu);
    visit([&](const SpriteDraw& d) { renderer_->drawSprite(d); },
          [&](const UIText& t, float x, float y, float toPixels) {
              renderer_->drawText(
                  {t.text, x, y, t.height * toPixels, t.color, t.box.x * toPixels, t.box.y * toPixels});
          });
    renderer_->endFrame();
    return true;
}

std::vector<uint8_t> Engine::captureFrame() {
    if (!canvasMaker_) return {};
    const ScreenSize size = screen_;
    if (captureCanvas_) {
        const ScreenSize had = captureCanvas_->drawableSize();
        if (had.width != size.width || had.height != size.height) captureCanvas_.reset();
    }
    try {
        if (!captureCanvas_) captureCanvas_ = canvasMaker_(sprites_, size.width, size.height);
    } catch (const std::exception& e) {
        log_.write(std::string("Can't capture the screen: ") + e.what());
        return {};
    }
    if (!captureCanvas_) return {};
    // The same pass as a frame's drawing, into the canvas; what the window was told it has
    // already drawn stays as it was, so the next frame draws (or skips) as it would have.
    Renderer* window = renderer_;
    const uint64_t hash = lastFrameHash_;
    const bool redraw = redraw_;
    renderer_ = captureCanvas_.get();
    redraw_ = true;
    draw();
    renderer_ = window;
    lastFrameHash_ = hash;
    redraw_ = redraw;
    screen_ = size;
    return captureCanvas_->encodePng();
}

}  // namespace sky

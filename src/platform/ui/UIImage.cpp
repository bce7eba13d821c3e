/*
 * Every setter stores its value and reruns apply, which works out the renderer's sprite and the
 * object's scale from the stored state.
 */
#include "platform/ui/UIImage.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void UIImage::setSprite(Sprite s) {
    sprite_ = s;
    apply();
}

void UIImage::setEnabled(bool on) {
    enabled_ = on;
    apply();
}

void UIImage::setPreserveAspect(bool on) {
    preserveAspect_ = on;
    apply();
}

void UIImage::apply() {
    SpriteRenderer* r = getComponent<SpriteRenderer>();
    if (!r) return;
    r->sprite = enabled_ ? sprite_ : Sprite{};
    if (!sprite_) return;
    const SpriteInfo& info = engine().sprites().info(sprite_);
    if (info.widthUnits() <= 0 || info.heightUnits() <= 0) return;
    float sx = size.x / info.widthUnits(), sy = size.y / info.heightUnits();
    // The smaller factor fits both ways: a 2 x 1 picture in a 1 x 1 rectangle gives 0.5 and 1, so
    // both become 0.5.
    if (preserveAspect_) sx = sy = std::min(sx, sy);
    gameObject().transform.localScale = {sx, sy, 1};
}

}  // namespace sky

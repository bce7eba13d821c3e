#pragma once
// A UI image: a picture fitted into a rectangle of the object, optionally without distortion.
// It draws through the object's SpriteRenderer (which it then owns) by sizing the object, so
// the object's Collider, left at size zero, takes taps exactly where the picture is, and a
// disabled image takes none. An image object keeps no children: they would be sized with it.
#include "platform/object/Component.h"
#include "platform/render/Sprite.h"

namespace sky {

class UIImage final : public ComponentOf<UIImage> {
public:
    Vec2 size{1, 1};  // the rectangle, in the parent's units

    Sprite sprite() const { return sprite_; }
    bool enabled() const { return enabled_; }
    bool preserveAspect() const { return preserveAspect_; }
    void setSprite(Sprite s);
    void setEnabled(bool on);
    void setPreserveAspect(bool on);

    void start() override { apply(); }

private:
    void apply();
    Sprite sprite_;
    bool enabled_ = true;
    bool preserveAspect_ = false;
};

}  // namespace sky

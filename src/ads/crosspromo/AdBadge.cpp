/*
 * Each frame matches the mark's visibility to the ad's picture, then moves this object so the
 * badge sits inside the corner.
 */
#include "ads/crosspromo/AdBadge.h"

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"

namespace sky {

void AdBadge::update() {
    Engine& e = engine();
    const SpriteRenderer* r = e.spriteRenderer(ad);
    const UIImage* image = e.component<UIImage>(ad);
    const bool showing = r && r->sprite && e.activeInHierarchy(ad) && (!image || image->enabled());
    // The mark is a child, so hiding it leaves this object updating and able to show it again.
    if (GameObject* m = e.object(mark); m && m->activeSelf != showing) e.setActive(mark, showing);
    const SpriteRenderer* own = e.spriteRenderer(mark);
    if (!showing || !own) return;
    const Bounds at = r->bounds(), size = own->bounds();
    // Half the badge's size turns a corner into a centre: minX 2, inset 0.06 and width 0.4 give x
    // 2.26.
    e.setWorldPosition(object(), {at.minX + inset + size.width() * 0.5f, at.maxY - inset - size.height() * 0.5f, 0});
}

}  // namespace sky

/*
 * Builds the parts of an overlay from plain engine objects. The view's centre and size come from
 * the main camera at the moment of the call, so an overlay built earlier keeps the old numbers.
 * The other functions create objects and return handles or references for the caller to finish.
 */
#include "scenes/OverlayKit.h"

#include "menus/FillView.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIEventSystem.h"
#include "scenes/Assets.h"

namespace sky {

View view(Engine& e) {
    View v;
    if (const Camera* cam = e.mainCamera()) {
        // The view's two opposite corners give both its middle and its size; without a main camera
        // the defaults of View stand.
        Vec3 lo = cam->viewportToWorld({0, 0, 0}), hi = cam->viewportToWorld({1, 1, 0});
        v.centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0};
        v.width = hi.x - lo.x;
        v.height = hi.y - lo.y;
    }
    return v;
}

ObjectHandle child(Engine& e, const char* name, ObjectHandle parent, Vec3 at, float scale) {
    ObjectHandle h = e.createObject(name, parent);
    GameObject& o = *e.object(h);
    o.transform.localPosition = at;
    o.transform.localScale = {scale, scale, 1};
    return h;
}

SpriteRenderer& picture(Engine& e, ObjectHandle h, const char* sprite, int layer, int order, Color color) {
    auto& r = e.add<SpriteRenderer>(h);
    r.sprite = sprite ? sky::sprite(e, sprite) : Sprite{};
    r.sortingLayer = layer;
    r.orderInLayer = order;
    r.color = color;
    return r;
}

void veil(Engine& e, ObjectHandle parent, int layer, Color color) {
    ObjectHandle v = child(e, "Veil", parent, {0, 0, 0});
    picture(e, v, "white", layer, 0, color);
    e.add<FillView>(v);
    // The collider is what lets the veil take taps.
    e.add<Collider>(v);
}

ObjectHandle dispatcher(Engine& e) {
    ObjectHandle events = e.createObject("EventSystem");
    e.add<UIEventSystem>(events);
    return events;
}

}  // namespace sky

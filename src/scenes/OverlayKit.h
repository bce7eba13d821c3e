#pragma once
// What the overlay scenes (the ads' question and full-screen ad, the share popup, the grown-up
// gate) share: they are built over whatever scene is below, centred on its view, with a veil
// that takes the taps meant for that scene and their own UI event dispatcher.
#include "menus/EscapeKeyScript.h"
#include "menus/MinimumTapSize.h"
#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/object/Handle.h"
#include "platform/object/Math.h"
#include "platform/ui/UIButton.h"

namespace sky {

class SpriteRenderer;

// The view of the main camera below, in world units.
struct View {
    Vec3 centre;
    float width = 5.625f, height = 10;
};
View view(Engine& e);

ObjectHandle child(Engine& e, const char* name, ObjectHandle parent, Vec3 at, float scale = 1);
// A sprite renderer with the named picture (none for a null name).
SpriteRenderer& picture(Engine& e, ObjectHandle h, const char* sprite, int layer, int order, Color color = {});
// A veil over the whole view that also takes the taps meant for the scene below.
void veil(Engine& e, ObjectHandle parent, int layer, Color color);
// The root of an overlay, named `name`, at the centre of the view, with its component T and a
// veil of `veilColor` under all it shows.
template <class T> T& overlayRoot(Engine& e, const char* name, int layer, Color veilColor, ObjectHandle& root) {
    root = child(e, name, {}, view(e).centre);
    T& t = e.add<T>(root);
    veil(e, root, layer, veilColor);
    return t;
}
// A tappable UI button whose click calls `action` on the T of `owner`, while both live; never
// smaller than a fingertip.
template <class T> void uiButton(Engine& e, ObjectHandle h, ObjectHandle owner, void (T::*action)()) {
    e.add<Collider>(h);
    e.add<MinimumTapSize>(h);
    e.add<UIButton>(h).onClick.push_back([&e, owner, action] {
        if (T* t = e.component<T>(owner)) (t->*action)();
    });
}
// A picture on an overlay that calls `action` on the T of `owner` when clicked.
template <class T>
ObjectHandle overlayButton(Engine& e, const char* name, const char* sprite, ObjectHandle owner, Vec3 at, float scale,
                           int layer, void (T::*action)()) {
    ObjectHandle b = child(e, name, owner, at, scale);
    picture(e, b, sprite, layer, 2);
    uiButton(e, b, owner, action);
    return b;
}
// The answer buttons of a card at `card` (in the owner's frame): yes on the right, and on the
// left no, a close button that Escape presses too.
template <class T>
void yesAndNo(Engine& e, ObjectHandle owner, Vec3 card, float scale, int layer, const char* yesName,
              const char* yesSprite, void (T::*yes)(), const char* noName, void (T::*no)()) {
    const float dx = 0.85f * scale, y = card.y - 0.35f * scale;
    overlayButton(e, yesName, yesSprite, owner, {card.x + dx, y, 0}, scale, layer, yes);
    e.add<EscapeKeyScript>(overlayButton(e, noName, "btn_ad_close", owner, {card.x - dx, y, 0}, scale, layer, no));
}
// An object with a UIEventSystem, for the overlay's own dispatcher.
ObjectHandle dispatcher(Engine& e);

}  // namespace sky

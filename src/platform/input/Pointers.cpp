/*
 * Turns queued pointer events into press and release steps on scene objects, once per process()
 * call. A press goes to the topmost collider under the point and is remembered by pointer number;
 * the matching release goes to that remembered object without a second hit test.
 */
#include "platform/input/Pointers.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"

namespace sky {

namespace {
// Drawn above: higher sorting layer, then higher order in layer, then created later.
bool sortsAbove(const GameObject& a, const GameObject& b) {
    auto key = [](const GameObject& o) {
        if (const SpriteRenderer* r = o.renderer()) return std::pair{r->sortingLayer, r->orderInLayer};
        if (const UIText* t = o.text()) return std::pair{t->sortingLayer, t->orderInLayer};
        return std::pair{0, 0};
    };
    auto ka = key(a), kb = key(b);
    // Pairs compare layer first, so layer 1 with order 0 lies above layer 0 with order 9.
    if (ka != kb) return ka > kb;
    return a.serial() > b.serial();
}
}  // namespace

ObjectHandle Pointers::hitTest(const Engine& e, Vec2 screenPixels) {
    const Camera* cam = e.mainCamera();
    if (!cam) return {};
    Vec3 w = cam->screenToWorld({screenPixels.x, screenPixels.y, 0});
    const GameObject* best = nullptr;
    for (ObjectHandle h : e.sceneObjects()) {
        const GameObject* o = e.object(h);
        // An object already marked for removal must not take a tap, nor hide the one beneath it.
        if (!o || !o->collider() || o->pendingRemoval() || !e.activeInHierarchy(h)) continue;
        if (!o->collider()->contains(w)) continue;
        if (!best || sortsAbove(*o, *best)) best = o;
    }
    return best ? best->handle() : ObjectHandle{};
}

void Pointers::process(Engine& e) {
    // Events that arrive during the pass wait for the next frame; both lists keep their room.
    processing_.swap(events_);
    for (const Event& ev : processing_) {
        last_ = ev.pos;
        if (ev.down) {
            ObjectHandle target = hitTest(e, ev.pos);
            // Each pointer has at most one entry. A second down without an up replaces the first,
            // and one that hits nothing still forgets it, so the later up releases nothing.
            std::erase_if(pressed_, [&](auto& p) { return p.first == ev.pointer; });
            if (!target) continue;
            pressed_.emplace_back(ev.pointer, target);
            e.dispatch(target, kPress, [](Component& c) { c.onPress(); });
        } else {
            auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](auto& p) { return p.first == ev.pointer; });
            if (it == pressed_.end()) continue;
            ObjectHandle target = it->second;
            // The handle is copied and the entry erased before the dispatch, so a handler that
            // changes the pressed list cannot leave this iterator dangling.
            pressed_.erase(it);
            e.dispatch(target, kRelease, [](Component& c) { c.onRelease(); });
        }
        e.flushStarts();
    }
    processing_.clear();
}

}  // namespace sky

/*
 * Finds the dispatcher in charge by a fresh walk over the scene objects at each call.
 */
#include "platform/ui/UIEventSystem.h"

#include "platform/Engine.h"

namespace sky {

UIEventSystem* UIEventSystem::current(Engine& e) {
    for (ObjectHandle h : e.sceneObjects()) {
        const GameObject* o = e.object(h);
        // Skipping these lets the next object in order take charge.
        if (!o || o->pendingRemoval() || !e.activeInHierarchy(h)) continue;
        if (auto* d = o->get<UIEventSystem>()) return d;
    }
    return nullptr;
}

void UIEventSystem::keepOne(Engine& e, ObjectHandle own) {
    if (current(e) != e.component<UIEventSystem>(own)) e.destroy(own);
}

}  // namespace sky

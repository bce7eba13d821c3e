#include "menus/EscapeKeyScript.h"

#include "platform/Engine.h"

namespace sky {

void EscapeKeyScript::update() {
    Engine& e = engine();
    if (!e.keys().takePress(Key::Escape)) return;
    const ObjectHandle self = object();
    // A press may remove the object or load a scene: look it up again for each component.
    for (size_t i = 0; e.get(self) && i < e.get(self)->components().size(); ++i) {
        Component& c = *e.get(self)->components()[i];
        if (&c != this) c.onPress();
    }
    e.flushStarts();
}

}  // namespace sky

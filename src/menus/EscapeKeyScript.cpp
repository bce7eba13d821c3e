#include "menus/EscapeKeyScript.h"

#include "platform/Engine.h"
#include "platform/ui/UIButton.h"

namespace sky {

void EscapeKeyScript::update() {
    Engine& e = engine();
    if (!e.keys().hasPress(Key::Escape)) return;
    const auto& objects = e.sceneObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (e.component<EscapeKeyScript>(*it) && e.activeInHierarchy(*it)) {
            if (*it != object()) return;
            break;
        }
    e.keys().takePress(Key::Escape);
    const ObjectHandle self = object();
    // A whole tap, press then release, as a finger gives: some buttons act on the one (pause),
    // some on the other (resume). A step may remove the object or load a scene: look it up
    // again for each component, and a release goes only where the object is still there.
    for (bool press : {true, false})
        for (size_t i = 0; e.object(self) && i < e.object(self)->components().size(); ++i) {
            Component& c = *e.object(self)->components()[i];
            if (&c == this) continue;
            if (auto* b = dynamic_cast<UIButton*>(&c)) {
                if (press) b->click();
            } else if (press) c.onPress();
            else c.onRelease();
        }
    e.flushStarts();
}

}  // namespace sky

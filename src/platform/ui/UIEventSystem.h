#pragma once
// The UI event dispatcher of a scene: the one in charge keeps the UI element that was clicked
// last. An overlay scene that brings its own dispatcher removes it when the scene below already
// has one, so that one dispatcher serves both scenes.
#include "platform/object/Component.h"

namespace sky {

class UIEventSystem : public ComponentOf<UIEventSystem> {
public:
    ObjectHandle selected;  // the button clicked last, while this dispatcher was in charge

    // The dispatcher in charge: the oldest active one that is not being removed; null when none.
    static UIEventSystem* current(Engine& e);
};

}  // namespace sky

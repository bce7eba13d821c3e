#pragma once
// The UI event dispatcher of a scene. UI buttons take clicks only through the dispatcher in
// charge, which keeps the one clicked last: a screen without a dispatcher takes no UI clicks.
// An overlay scene brings its own, for a scene below that has none, and removes it when the
// scene below has one, so that one dispatcher serves both scenes.
#include "platform/object/Component.h"

namespace sky {

class UIEventSystem final : public ComponentOf<UIEventSystem> {
public:
    ObjectHandle selected;  // the button clicked last, while this dispatcher was in charge

    // The dispatcher in charge: the oldest active one that is not being removed; null when none.
    static UIEventSystem* current(Engine& e);
    // An overlay's rule: removes the object carrying `own` unless `own` is the one in charge.
    static void keepOne(Engine& e, ObjectHandle own);
};

}  // namespace sky

#include "platform/ui/UIButton.h"

#include "platform/Engine.h"
#include "platform/ui/UIEventSystem.h"

namespace sky {

void UIButton::onRelease() {
    bool click = armed_ && interactable && engine().hitTest(engine().lastPointer()) == object();
    armed_ = false;
    UIEventSystem* dispatcher = UIEventSystem::current(engine());
    if (!click || !dispatcher) return;
    dispatcher->selected = object();
    // A listener may load a scene or remove this button; copy them first.
    auto listeners = onClick;
    for (auto& l : listeners) l();
}

}  // namespace sky

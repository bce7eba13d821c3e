#include "platform/ui/UIButton.h"

#include "platform/Engine.h"
#include "platform/ui/UIEventSystem.h"

namespace sky {

void UIButton::onRelease() {
    const bool hit = armed_ && interactable && engine().hitTest(engine().lastPointer()) == object();
    armed_ = false;
    if (hit) click();
}

void UIButton::click() {
    UIEventSystem* dispatcher = UIEventSystem::current(engine());
    if (!interactable || !dispatcher) return;
    dispatcher->selected = object();
    // A listener may load a scene or remove this button; copy them first.
    auto listeners = onClick;
    for (auto& l : listeners) l();
}

}  // namespace sky

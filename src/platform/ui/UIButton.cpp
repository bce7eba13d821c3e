#include "platform/ui/UIButton.h"

#include "platform/Engine.h"

namespace sky {

void UIButton::onRelease() {
    bool click = armed_ && interactable && engine().hitTest(engine().lastPointer()) == object();
    armed_ = false;
    if (!click) return;
    // A listener may load a scene or remove this button; copy them first.
    auto listeners = onClick;
    for (auto& l : listeners) l();
}

}  // namespace sky

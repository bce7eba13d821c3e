#pragma once
// A button: a click is a press and a release that both land on it. Needs a Collider, and a
// UIEventSystem in one of the loaded scenes.
#include <functional>
#include <vector>

#include "platform/object/Component.h"

namespace sky {

class UIButton final : public ComponentOf<UIButton> {
public:
    std::vector<std::function<void()>> onClick;
    bool interactable = true;
    void onPress() override { armed_ = interactable; }
    void onRelease() override;
    // Tells the listeners, as a click on the button does (a key may stand for the click).
    void click();

private:
    bool armed_ = false;
};

}  // namespace sky

#include "game/PointScript.h"

#include "platform/Engine.h"

namespace sky {

void PointScript::start() {
    Engine& e = engine();
    e.tweens().scale(e, object(), {0.2f, 0.2f, 0}, 0.7f, Ease::Linear, [this] { engine().destroy(object()); });
    e.tweens().alpha(e, object(), 0, 0.5f);
}

}  // namespace sky

/*
 * Starts a shrink and a fade together; the shrink, the longer of the two, ends the object by
 * calling "remove".
 */
#include "game/PointScript.h"

#include "platform/Engine.h"

namespace sky {
std::span<const Method> PointScript::methods() const {
    static const Method table[] = {method<&PointScript::remove>("remove")};  // tween completion
    return table;
}

void PointScript::remove() { engine().destroy(object()); }

void PointScript::start() {
    Engine& e = engine();
    // The name must match the entry in methods().
    e.tweens().scale(e, object(), {0.2f, 0.2f, 0}, 0.7f, Ease::Linear, {*this, "remove"});
    e.tweens().alpha(e, object(), 0, 0.5f);
}

}  // namespace sky

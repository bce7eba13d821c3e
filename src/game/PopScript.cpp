/*
 * Turns the burst, starts its shrink and fade together and plays the sound; the end of the shrink
 * destroys the object through "remove".
 */
#include "game/PopScript.h"

#include "platform/Engine.h"

namespace sky {

std::span<const Method> PopScript::methods() const {
    static const Method table[] = {method<&PopScript::remove>("remove")};  // tween completion
    return table;
}

void PopScript::remove() { engine().destroy(object()); }

void PopScript::start() {
    Engine& e = engine();
    int a = e.random().range(0, 180);
    Transform& t = gameObject().transform;
    // Adds the random turn to the rotation the object already has instead of replacing it.
    t.localRotation = t.localRotation * Quat::fromZDegrees(float(a));
    e.tweens().scale(e, object(), {0.2f, 0.2f, 0}, 0.2f, Ease::Linear, {*this, "remove"});
    e.tweens().alpha(e, object(), 0, 0.2f);
    e.playClipAtPoint(popSound, {0, 0, 0}, 1);
}

}  // namespace sky

/*
 * Sets normal time and loads "Main" when the button is let go.
 */
#include "game/LaunchAgainScript.h"

#include "platform/Engine.h"

namespace sky {

void LaunchAgainScript::onRelease() {
    engine().setTimeScale(1);
    engine().loadScene("Main");
}

}  // namespace sky

/*
 * Loads the scene "Home" on press, without waiting for the release.
 */
#include "game/HomeScript.h"

#include "platform/Engine.h"

namespace sky {

void HomeScript::onPress() { engine().loadScene("Home"); }

}  // namespace sky

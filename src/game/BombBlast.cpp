/*
 * Sends "Shake" to the main camera's object when it starts.
 */
#include "game/BombBlast.h"

#include "platform/Engine.h"

namespace sky {

void BombBlast::start() { engine().sendMessage(engine().mainCameraObject(), "Shake"); }

}  // namespace sky

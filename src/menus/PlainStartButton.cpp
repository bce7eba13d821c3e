/*
 * Turns a press into a request for the scene "Main", changing no game settings.
 */
#include "menus/PlainStartButton.h"

#include "platform/Engine.h"

namespace sky {

void PlainStartButton::onPress() { engine().loadScene("Main"); }

}  // namespace sky

#pragma once
// A plain start button: the play scene, no questions asked.
#include "menus/PlainStartButton.h"

namespace sky {

class FruitScript : public ComponentOf<FruitScript, PlainStartButton> {};

}  // namespace sky

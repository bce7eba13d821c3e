#pragma once
// A plain start button: the play scene, no questions asked.
#include "menus/PlainStartButton.h"

namespace sky {

class AbcScript : public ComponentOf<AbcScript, PlainStartButton> {};

}  // namespace sky

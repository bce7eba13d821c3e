#pragma once
// A plain start button: the play scene, no questions asked.
#include "menus/PlainStartButton.h"

namespace sky {

class TimeModeScript : public ComponentOf<TimeModeScript, PlainStartButton> {};

}  // namespace sky

#pragma once
// Kept for the scenes that carry it; it has nothing to do.
#include "platform/object/Component.h"

namespace sky {

class SetDifficulty : public ComponentOf<SetDifficulty> {};

}  // namespace sky

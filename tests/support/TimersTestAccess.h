#pragma once
// What a test may ask the timers that the game never does: whether a call is still waiting.
#include <algorithm>

#include "platform/time/Timers.h"

namespace sky {

struct TimersTestAccess {
    static bool isScheduled(const Timers& timers, ComponentHandle target, const Method* method) {
        return std::any_of(timers.heap_.begin(), timers.heap_.end(),
                           [&](const Timers::Entry& e) { return e.target == target && e.method == method; });
    }
};

}  // namespace sky

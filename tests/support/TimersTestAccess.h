#pragma once
// What a test may ask the timers that the game never does: whether a call is still waiting.
#include <algorithm>

#include "platform/Engine.h"
#include "platform/time/Timers.h"

namespace sky {

struct TimersTestAccess {
    static bool isScheduled(const Engine& engine, ComponentHandle target, const Method* method) {
        const Timers& timers = engine.timers_;
        return std::any_of(timers.heap_.begin(), timers.heap_.end(),
                           [&](const Timers::Entry& e) { return e.target == target && e.method == method; });
    }
};

}  // namespace sky

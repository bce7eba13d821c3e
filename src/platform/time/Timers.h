#pragma once
// Delayed and repeating calls by method name, on game time. Calls due at the same moment
// run in the order they were scheduled; a call scheduled while the timers run waits for the
// next pass, so "after 0 seconds" means "at the next pass of the timers".
#include <cstdint>
#include <vector>

#include "platform/object/Handle.h"
#include "platform/object/Method.h"

namespace sky {

class Timers {
public:
    struct Entry {
        double due = 0;
        uint64_t seq = 0;
        double period = 0;  // > 0: repeating
        ComponentHandle target;
        const Method* method = nullptr;
    };

    void schedule(ComponentHandle target, const Method* method, double due, double period = 0);
    // Removes pending calls of one method on one component (all methods when method is null),
    // the repeating call now running included: it does not come round again.
    void cancel(ComponentHandle target, const Method* method = nullptr);

    // Runs every call due at `now` that was scheduled before this pass began. `fire` returns
    // false when the target no longer exists, which also ends a repeating call.
    template <class Fire> void runDue(double now, Fire&& fire) {
        const uint64_t passStart = seq_;
        while (!heap_.empty()) {
            Entry top = heap_.front();
            if (top.due > now || top.seq >= passStart) break;
            popTop();
            running_ = top;
            runningCancelled_ = false;
            firing_ = true;
            bool alive = fire(top.target, *top.method);
            firing_ = false;
            if (alive && top.period > 0 && !runningCancelled_)
                schedule(top.target, top.method, top.due + top.period, top.period);
        }
    }

private:
    friend struct TimersTestAccess;
    void popTop();
    Entry running_;  // the call being made, while firing_
    bool firing_ = false;
    bool runningCancelled_ = false;
    std::vector<Entry> heap_;
    uint64_t seq_ = 0;
};

}  // namespace sky

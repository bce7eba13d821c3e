/*
 * Keeps pending calls in a heap with the earliest at the front, so a pass can stop at the first
 * one not yet due. Sequence numbers settle ties and tell calls added during a pass from older
 * ones.
 */
#include "platform/time/Timers.h"

#include <algorithm>

namespace sky {
namespace {
// Min-heap on (due, seq): std heap functions build a max-heap, so "less" is "later".
bool later(const Timers::Entry& a, const Timers::Entry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}
}  // namespace

void Timers::schedule(ComponentHandle target, const Method* method, double due, double period) {
    heap_.push_back(Entry{due, seq_++, period, target, method});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

void Timers::popTop() {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    heap_.pop_back();
}

void Timers::cancel(ComponentHandle target, const Method* method) {
    auto gone = [&](const Entry& e) { return e.target == target && (!method || e.method == method); };
    // The running call has already left the heap, so this flag is what keeps runDue from
    // scheduling it again.
    if (firing_ && gone(running_)) runningCancelled_ = true;
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), gone), heap_.end());
    std::make_heap(heap_.begin(), heap_.end(), later);
}

}  // namespace sky

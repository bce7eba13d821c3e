/*
 * Owns suspended coroutine frames from start until they finish, lose their owner or are cleared.
 * During a pass an ended entry only has its handle emptied, so the indices hold; the sweep after
 * the loop removes it.
 */
#include "platform/time/Routines.h"

namespace sky {

void Routines::start(ObjectHandle owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    // A routine runs its first step as it is created, so one that never waited is already finished
    // here and needs no entry.
    if (h.done()) {
        h.destroy();
        return;
    }
    entries_.push_back({owner, h});
}

void Routines::run(double now, const std::function<Owner(ObjectHandle)>& owner, const std::function<void()>& afterStep) {
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& r = entries_[i];
        if (!r.handle) continue;
        const Owner state = owner(r.owner);
        if (state == Owner::Gone) {
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        if (state == Owner::Inactive || r.handle.promise().wakeAt > now) continue;
        r.handle.promise().wakeAt = 0;
        Routine::Handle h = r.handle;
        h.resume();  // may start new routines: entries_ can grow, so index again afterwards
        if (h.done()) {
            h.destroy();
            entries_[i].handle = {};
        }
        afterStep();
    }
    std::erase_if(entries_, [](const Entry& r) { return !r.handle; });
}

void Routines::clear() {
    for (Entry& r : entries_)
        if (r.handle) r.handle.destroy();
    entries_.clear();
}

}  // namespace sky

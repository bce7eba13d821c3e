// Messages and calls by method name: each component class lists the names it answers in its
// methods() table; a name that none answers is dropped, or logged where the caller asks.
#include <algorithm>

#include "platform/Engine.h"

namespace sky {

bool Engine::sendMessage(ObjectHandle h, std::string_view name, const Arg& arg, bool requireReceiver) {
    Pass pass(*this);
    GameObject* o = object(h);
    bool answered = false;
    if (o) {
        // A handler may add components; walk by index over the ones there now.
        size_t n = o->components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component& c = *o->components_[i];
            if (const Method* m = findMethod(c.methods(), name)) {
                m->call(c, arg);
                answered = true;
            }
        }
    }
    if (!answered && requireReceiver) log_.write("SendMessage " + std::string(name) + " has no receiver!");
    flushStarts();
    return answered;
}

void Engine::invoke(Component& c, std::string_view name, double delay) { invokeRepeating(c, name, delay, 0); }

void Engine::invokeRepeating(Component& c, std::string_view name, double first, double period) {
    const Method* m = findMethod(c.methods(), name);
    if (!m) {
        log_.write("Trying to Invoke method: " + std::string(name) + " couldn't be called.");
        return;
    }
    timers_.schedule(c.handle(), m, clock_.time + std::max(0.0, first), period);
}

void Engine::cancelInvoke(Component& c, std::string_view name) {
    if (name.empty()) return timers_.cancel(c.handle());
    const Method* m = findMethod(c.methods(), name);
    if (!m) {
        log_.write("Trying to CancelInvoke method: " + std::string(name) + " which doesn't exist.");
        return;
    }
    timers_.cancel(c.handle(), m);
}

}  // namespace sky

#pragma once
// The running routines, each owned by an object: one goes when its object does, waits while its
// object is inactive, and is resumed once its wake time has come.
#include <functional>
#include <vector>

#include "platform/object/Handle.h"
#include "platform/time/Routine.h"

namespace sky {

class Routines {
public:
    Routines() = default;
    ~Routines() { clear(); }
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    void start(ObjectHandle owner, Routine r);
    enum class Owner { Gone, Inactive, Active };
    // Resumes every routine due at `now` whose owner is active; `afterStep` runs after each one
    // resumed. A routine may start more: they wait for the next pass.
    void run(double now, const std::function<Owner(ObjectHandle)>& owner, const std::function<void()>& afterStep);
    void clear();

private:
    struct Entry {
        ObjectHandle owner;
        Routine::Handle handle;
    };
    std::vector<Entry> entries_;
};

}  // namespace sky

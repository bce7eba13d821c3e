#pragma once
// Generation-checked handles: a handle to a removed object reads as empty, so nothing
// holds a raw pointer across frames.
#include <cstdint>
#include <functional>

namespace sky {

struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(ObjectHandle, ObjectHandle) = default;
};

// A component is addressed by its object and its place on that object; components are
// never taken off a living object, so the place stays valid as long as the object does.
struct ComponentHandle {
    ObjectHandle object;
    uint32_t slot = 0;
    explicit operator bool() const { return bool(object); }
    friend bool operator==(ComponentHandle, ComponentHandle) = default;
};

}  // namespace sky

#pragma once
// Pointer events (mouse, fingers, script taps) queued between frames, hit tests against the
// colliders of active objects, and which object each pointer went down on.
#include <utility>
#include <vector>

#include "platform/object/Handle.h"
#include "platform/object/Math.h"

namespace sky {

class Engine;

class Pointers {
public:
    void down(int pointer, Vec2 screenPixels) { events_.push_back({true, pointer, screenPixels}); }
    void up(int pointer, Vec2 screenPixels) { events_.push_back({false, pointer, screenPixels}); }
    // Delivers the queued events: a press to the object hit, a release to the object the same
    // pointer went down on, wherever it lifts.
    void process(Engine& e);
    // The scene was replaced: no pointer is down on anything any more.
    void forgetPresses() { pressed_.clear(); }
    Vec2 last() const { return last_; }

    // The topmost active object with a collider under a screen point (pixels from the bottom-left).
    static ObjectHandle hitTest(const Engine& e, Vec2 screenPixels);

private:
    struct Event {
        bool down;
        int pointer;
        Vec2 pos;
    };
    std::vector<Event> events_, processing_;
    std::vector<std::pair<int, ObjectHandle>> pressed_;  // pointer -> object it went down on
    Vec2 last_;
};

}  // namespace sky

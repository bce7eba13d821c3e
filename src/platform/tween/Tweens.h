#pragma once
// Tweens of position, rotation, scale and sprite alpha on game time, with linear and
// ease-out-back easing, completions and per-object cancellation. A tween whose object has
// been removed ends without its completion.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/object/Component.h"

namespace sky {

class Engine;

enum class Ease { Linear, OutBack };
enum class TweenProperty { Position, RotationZ, Scale, Alpha };

float applyEase(Ease ease, float t);

// What a finished tween calls: a method by name on a component, reached through its handle as
// a delayed call is, so a completion whose component has gone since simply does not happen.
// The name is looked up when the tween starts.
struct TweenDone {
    TweenDone() = default;
    TweenDone(const Component& c, std::string_view method) : target(c.handle()), name(method) {}
    ComponentHandle target;
    std::string_view name;
};

struct Tween {
    ObjectHandle target;
    TweenProperty property = TweenProperty::Position;
    Vec3 from, to;  // Alpha and RotationZ use x only
    float duration = 0;
    float elapsed = 0;
    Ease ease = Ease::Linear;
    bool alive = true;
    ComponentHandle doneTarget;
    const Method* done = nullptr;
};

class Tweens {
public:
    // Starting values are read from the object now.
    void move(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease = Ease::Linear, TweenDone done = {});
    // Turns the angle about z to `degrees` the short way.
    void rotateZ(Engine& e, ObjectHandle obj, float degrees, float seconds, Ease ease = Ease::Linear, TweenDone done = {});
    void scale(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease = Ease::Linear, TweenDone done = {});
    void alpha(Engine& e, ObjectHandle obj, float to, float seconds, Ease ease = Ease::Linear, TweenDone done = {});

    // Stops every tween of the object where it stands; their completions never run.
    void cancel(ObjectHandle obj);
    size_t size() const { return tweens_.size(); }

    // Advances every tween that was running when the pass began by dt game seconds.
    void update(Engine& e, float dt);

private:
    void add(Engine& e, ObjectHandle obj, TweenProperty property, Vec3 from, Vec3 to, float seconds, Ease ease,
             const TweenDone& done);
    std::vector<Tween> tweens_;
};

}  // namespace sky

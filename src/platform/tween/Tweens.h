#pragma once
// Tweens of position, rotation, scale and sprite alpha on game time, with linear and
// ease-out-back easing, completion callbacks and per-object cancellation. A tween whose
// object has been removed ends without its completion.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/object/Handle.h"
#include "platform/object/Math.h"

namespace sky {

class Engine;

enum class Ease { Linear, OutBack };
enum class TweenProperty { Position, RotationZ, Scale, Alpha };

float applyEase(Ease ease, float t);

struct Tween {
    ObjectHandle target;
    TweenProperty property = TweenProperty::Position;
    Vec3 from, to;  // Alpha and RotationZ use x only
    float duration = 0;
    float elapsed = 0;
    Ease ease = Ease::Linear;
    bool alive = true;
    std::function<void()> onComplete;
};

class Tweens {
public:
    // Starting values are read from the object now.
    void move(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease = Ease::Linear, std::function<void()> done = {});
    // Turns the angle about z to `degrees` the short way.
    void rotateZ(Engine& e, ObjectHandle obj, float degrees, float seconds, Ease ease = Ease::Linear, std::function<void()> done = {});
    void scale(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease = Ease::Linear, std::function<void()> done = {});
    void alpha(Engine& e, ObjectHandle obj, float to, float seconds, Ease ease = Ease::Linear, std::function<void()> done = {});

    // Stops every tween of the object where it stands; their completions never run.
    void cancel(ObjectHandle obj);
    size_t size() const { return tweens_.size(); }

    // Advances every tween that was running when the pass began by dt game seconds.
    void update(Engine& e, float dt);

private:
    void add(Tween t);
    std::vector<Tween> tweens_;
};

}  // namespace sky

#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

float applyEase(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::OutBack: {
            // The standard back easing: overshoots the target, then settles on it.
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

void Tweens::add(Engine& e, ObjectHandle obj, TweenProperty property, Vec3 from, Vec3 to, float seconds, Ease ease,
                 const TweenDone& done) {
    Tween t;
    t.target = obj;
    t.property = property;
    t.from = from;
    t.to = to;
    t.duration = seconds;
    t.ease = ease;
    if (!done.name.empty()) {
        const Component* c = e.component(done.target);
        t.done = c ? findMethod(c->methods(), done.name) : nullptr;
        t.doneTarget = done.target;
        if (c && !t.done) e.log().write("Tween completion " + std::string(done.name) + " couldn't be called.");
    }
    tweens_.push_back(t);
}

void Tweens::move(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease, TweenDone done) {
    add(e, obj, TweenProperty::Position, e.worldPosition(obj), to, seconds, ease, done);
}

void Tweens::rotateZ(Engine& e, ObjectHandle obj, float degrees, float seconds, Ease ease, TweenDone done) {
    GameObject* o = e.object(obj);
    float from = o ? o->transform.localRotation.zDegrees() : 0;
    float delta = std::remainder(degrees - from, 360.0f);  // the short way round
    add(e, obj, TweenProperty::RotationZ, {from, 0, 0}, {from + delta, 0, 0}, seconds, ease, done);
}

void Tweens::scale(Engine& e, ObjectHandle obj, Vec3 to, float seconds, Ease ease, TweenDone done) {
    GameObject* o = e.object(obj);
    Vec3 from = o ? o->transform.localScale : Vec3{1, 1, 1};
    add(e, obj, TweenProperty::Scale, from, to, seconds, ease, done);
}

void Tweens::alpha(Engine& e, ObjectHandle obj, float to, float seconds, Ease ease, TweenDone done) {
    SpriteRenderer* r = e.spriteRenderer(obj);
    float from = r ? r->color.a : 1;
    add(e, obj, TweenProperty::Alpha, {from, 0, 0}, {to, 0, 0}, seconds, ease, done);
}

void Tweens::cancel(ObjectHandle obj) {
    for (Tween& t : tweens_)
        if (t.target == obj) t.alive = false;
}

namespace {
// Inlined into the loop: the browser build kept it a call of its own per tween and frame.
[[gnu::always_inline]] inline void apply(Engine& e, GameObject& o, const Tween& t, float k) {
    auto lerp = [k](float a, float b) { return a + (b - a) * k; };
    switch (t.property) {
        case TweenProperty::Position: {
            const Vec3 p{lerp(t.from.x, t.to.x), lerp(t.from.y, t.to.y), lerp(t.from.z, t.to.z)};
            // Most tweened objects have no parent: their world position is their own.
            if (e.object(o.transform.parent)) e.setWorldPosition(o.handle(), p);
            else o.transform.localPosition = p;
            break;
        }
        case TweenProperty::RotationZ: o.transform.localRotation = Quat::fromZDegrees(lerp(t.from.x, t.to.x)); break;
        case TweenProperty::Scale:
            o.transform.localScale = {lerp(t.from.x, t.to.x), lerp(t.from.y, t.to.y), lerp(t.from.z, t.to.z)};
            break;
        case TweenProperty::Alpha:
            if (SpriteRenderer* r = e.spriteRenderer(o.handle())) r->color.a = lerp(t.from.x, t.to.x);
            break;
    }
}
}  // namespace

void Tweens::update(Engine& e, float dt) {
    // Tweens started by a completion begin with the next pass. Completions may add tweens
    // (the vector may move), so every access goes through the index.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!tweens_[i].alive) continue;
        GameObject* o = e.object(tweens_[i].target);
        if (!o) {
            tweens_[i].alive = false;  // its object is gone: no completion
            continue;
        }
        Tween& t = tweens_[i];
        t.elapsed += dt;
        bool finished = t.elapsed >= t.duration;
        float k = finished ? 1.0f : applyEase(t.ease, t.elapsed / t.duration);
        apply(e, *o, t, finished ? applyEase(t.ease, 1.0f) : k);
        if (!finished) continue;
        t.alive = false;
        const Method* done = t.done;  // the call may add tweens and move the vector
        if (Component* c = done ? e.component(t.doneTarget) : nullptr) {
            done->call(*c, kNoArg);
            e.flushStarts();  // copies the completion made get their creation step now
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return !t.alive; });
}

}  // namespace sky

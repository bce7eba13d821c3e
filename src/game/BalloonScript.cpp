/*
 * Drives a balloon through chained tweens and timed calls, each naming the method that follows. A
 * step's completion flips the direction and schedules the next step, while a press replaces that
 * chain with a short pop ending in burst and remove. Score and lives belong to the BalloonSpawner,
 * whose balloonToPopGO decides in challenge mode whether a press is right.
 */
#include "game/BalloonScript.h"

#include <algorithm>

#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

// Tweens and invoke reach these methods by string, so a renamed method needs its entry and those
// strings changed together.
std::span<const Method> BalloonScript::methods() const {
    static const Method table[] = {
        method<&BalloonScript::MoveBalloon>("MoveBalloon"),
        method<&BalloonScript::RightBalloonPopped>("RightBalloonPopped"),
        method<&BalloonScript::WrongBalloonPopped>("WrongBalloonPopped"),
        method<&BalloonScript::DestroyAllBalloons>("DestroyAllBalloons"),
        // Tween completions.
        method<&BalloonScript::stepCompleted>("stepCompleted"),
        method<&BalloonScript::tiltBack>("tiltBack"),
        method<&BalloonScript::burst>("burst"),
        method<&BalloonScript::remove>("remove"),
    };
    return table;
}

// AddScore adds the result to the total: at 40 points a scoreMultiplier returns 40 and makes 80,
// while at 0 it adds nothing.
int BalloonScript::pointsFor(BalloonCategory category, int currentScore) {
    switch (category) {
        case BalloonCategory::simple: return 5;
        case BalloonCategory::tenPlus: return 10;
        case BalloonCategory::scoreMultiplier: return currentScore;  // doubles the score
        case BalloonCategory::bomb: return 0;
    }
    return 0;
}

void BalloonScript::start() {
    Engine& e = engine();
    if (GameManager* gm = e.component<GameManager>(e.mainCameraObject())) speed = gm->speed;
    // Taken before any pop fades the sprite, so burst can tint the shards with the original
    // colour.
    if (SpriteRenderer* r = e.spriteRenderer(object())) solidColor = r->color;
    if (!isStaticBalloon) MoveBalloon();
}

void BalloonScript::MoveBalloon() {
    if (popped) return;
    Engine& e = engine();
    Camera* cam = e.mainCamera();
    if (!cam) return;
    // The centre stays half a width inside the view: with edges at -3 and 3 and a width of 1, a
    // step right from 2.2 stops at 2.5, not 3.2.
    float left = cam->viewportToWorld({0, 0, 0}).x;
    float right = cam->viewportToWorld({1, 0, 0}).x;
    float maxY = cam->viewportToWorld({0, 1, 0}).y;
    Vec3 p = position();
    SpriteRenderer* r = e.spriteRenderer(object());
    float w = r ? r->bounds().width() : 0;
    // min/max rather than std::clamp: a balloon wider than the view must not be undefined behaviour.
    float x = std::max(left + w * 0.5f, std::min(p.x + float(direction), right - w * 0.5f));
    stepMaxY_ = maxY;
    // speed is a duration here, so a larger value means a slower balloon. The tilt takes half of
    // it and tiltBack the other half.
    e.tweens().move(e, object(), {x, p.y + 1, p.z}, speed, Ease::OutBack, {*this, "stepCompleted"});
    e.tweens().rotateZ(e, object(), float(direction) * 10.0f, speed * 0.5f, Ease::Linear, {*this, "tiltBack"});
}

void BalloonScript::tiltBack() { engine().tweens().rotateZ(engine(), object(), 0, speed * 0.5f); }

void BalloonScript::stepCompleted() {
    direction = -direction;
    if (position().y > stepMaxY_ && GameManager::isLevel2)
        if (BalloonSpawner* s = BalloonSpawner::find(engine())) s->AddLives(-1);
    // Scheduled only once the step has ended, so steps follow one another with a pause of interval
    // between them.
    engine().invoke(*this, "MoveBalloon", interval);
}

void BalloonScript::onPress() {
    if (!BalloonSpawner::isChallangeMode) {
        RightBalloonPopped();
        return;
    }
    Engine& e = engine();
    BalloonSpawner* s = BalloonSpawner::find(e);
    // Without a spawner or a target there is nothing to match, and the press counts as wrong.
    BalloonScript* target = s ? e.component<BalloonScript>(s->balloonToPopGO) : nullptr;
    if (target && balloonName == target->balloonName) {
        RightBalloonPopped();
        s->ChangeBalloonToPop();
        s->ChangeBalloonPopDuration();
        if (GameManager* gm = e.component<GameManager>(e.mainCameraObject())) gm->DeleteArrow();
    } else {
        WrongBalloonPopped();
    }
}

void BalloonScript::RightBalloonPopped() { pop(true); }
void BalloonScript::WrongBalloonPopped() { pop(false); }

void BalloonScript::pop(bool right) {
    Engine& e = engine();
    ObjectHandle self = object();
    // Stops the step's movement and tilt, which would otherwise run on during the pop.
    e.tweens().cancel(self);
    Vec3 s = gameObject().transform.localScale;
    poppedRight_ = right;
    e.tweens().scale(e, self, {s.x + 0.15f, s.y + 0.1f, 0}, 0.1f, Ease::Linear, {*this, "remove"});
    // Both tweens end in the same frame; the removal waits for the frame's end, so this
    // completion still sees the balloon whole.
    e.tweens().alpha(e, self, 0.2f, 0.1f, Ease::Linear, {*this, "burst"});
}

void BalloonScript::remove() { engine().destroy(object()); }

void BalloonScript::burst() {
    Engine& e = engine();
    Vec3 p = position();
    ObjectHandle shards = e.instantiate(explosion, p);
    if (SpriteRenderer* r = e.spriteRenderer(shards)) r->color = solidColor;
    BalloonSpawner* spawner = BalloonSpawner::find(e);
    if (poppedRight_) {
        e.instantiate(point, {p.x + 0.3f, p.y, 0});
        if (spawner && category != BalloonCategory::bomb) spawner->AddScore(pointsFor(category, spawner->score));
    } else if (category == BalloonCategory::simple && spawner) {
        // Only the simple kind costs a life when popped wrongly.
        spawner->AddLives(-1);
    }
}

// Each balloon reacts as if pressed, so points and lives change too, and in challenge mode the
// target may change partway through.
void BalloonScript::DestroyAllBalloons() {
    Engine& e = engine();
    for (ObjectHandle h : e.findAllWithTag("balloon"))
        if (BalloonScript* b = e.component<BalloonScript>(h)) b->onPress();
}

void BalloonScript::onBecameInvisible() {
    Engine& e = engine();
    if (BalloonSpawner::isChallangeMode) {
        if (BalloonSpawner* s = BalloonSpawner::find(e)) {
            BalloonScript* target = e.component<BalloonScript>(s->balloonToPopGO);
            if (target && balloonName == target->balloonName && !s->isBalloonPopEarly) s->AddLives(-1);
            // Must follow the check above: it sets isBalloonPopEarly, which would excuse this very
            // escape.
            s->ChangeBalloonPopDuration();
        }
    }
    e.destroy(object());
}

}  // namespace sky

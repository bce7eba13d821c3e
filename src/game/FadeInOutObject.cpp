#include "game/FadeInOutObject.h"

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

std::span<const Method> FadeInOutObject::methods() const {
    static const Method table[] = {method<&FadeInOutObject::StartFadeOut>("FadeOut"),
                                   method<&FadeInOutObject::StartFadeIn>("FadeIn")};
    return table;
}

void FadeInOutObject::start() { StartFadeOut(); }
void FadeInOutObject::StartFadeOut() { engine().startRoutine(*this, FadeOut()); }
void FadeInOutObject::StartFadeIn() { engine().startRoutine(*this, FadeIn()); }

namespace {
// Only the alpha changes; red, green and blue are read back as they are now.
void setAlpha(Engine& e, ObjectHandle h, float a) {
    if (SpriteRenderer* r = e.spriteRenderer(h)) r->color = {r->color.r, r->color.g, r->color.b, a};
}
}  // namespace

Routine FadeInOutObject::FadeOut() {
    // A routine ends with its object, so the engine and handle stay good between frames.
    Engine& e = engine();
    const ObjectHandle self = object();
    float i = 0.7176471f;  // 183/255
    // At rest it waits here, shown, until someone presses the screen again.
    setAlpha(e, self, i);
    while (e.leftAloneFor(restWhenLeftAloneFor)) co_await nextFrame();
    do {
        setAlpha(e, self, i);
        co_await nextFrame();
        if (e.leftAloneFor(restWhenLeftAloneFor)) {
            StartFadeOut();
            co_return;
        }
        i = i - 0.01f;
    } while (i >= 0);
    setAlpha(e, self, 0);
    StartFadeIn();
}

Routine FadeInOutObject::FadeIn() {
    Engine& e = engine();
    const ObjectHandle self = object();
    float i = 0.1f;
    do {
        setAlpha(e, self, i);
        co_await nextFrame();
        if (e.leftAloneFor(restWhenLeftAloneFor)) break;  // straight to the top, to rest there
        i = i + 0.01f;
    } while (i <= 1);
    setAlpha(e, self, 1);
    StartFadeOut();
}

}  // namespace sky

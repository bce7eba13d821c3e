#include "scenes/HomeScene.h"

#include <vector>

#include "game/FadeInOutObject.h"
#include "game/ZombieAnimator.h"
#include "menus/AdjustPosition.h"
#include "menus/CloudDrift.h"
#include "menus/StartScript.h"
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "scenes/Assets.h"
#include "scenes/CrossPromoScenes.h"
#include "scenes/SceneKit.h"

namespace sky {

namespace {

// Held at a share of the screen, so the column stays centred as a window changes shape.
void pinAt(Engine& e, ObjectHandle h, float xPercent, float yPercent) {
    auto& p = e.add<AdjustPosition>(h);
    p.xPercentage = xPercent;
    p.yPercentage = yPercent;
}

}  // namespace

void buildHomeScene(Engine& e) {
    ObjectHandle camObj;
    auto& cam = addMainCamera(e, camObj);
    skyBackdrop(e);

    // The title may be reached from a paused game, where game time stands still: everything
    // that moves here counts frames or real time, so the screen never looks frozen. Left alone
    // for a while it comes to rest, and a still screen is not drawn: a phone left on the title
    // does not run down. The next touch sets it going again.
    const float restWhenLeftAloneFor = 15;
    const Bounds view = cam.viewBounds();
    struct Cloud {
        float x, y, scale, speed;
    };
    const Cloud clouds[] = {{0.15f, 3.3f, 0.9f, 0.22f}, {0.7f, 1.4f, 0.6f, 0.14f}, {0.4f, -1.6f, 0.75f, -0.18f}};
    for (const Cloud& c : clouds) {
        ObjectHandle cloud = e.createObject("Cloud");
        place(e, cloud, {view.minX + c.x * view.width(), c.y, 0}, c.scale);
        addSpriteRenderer(e, cloud, "cloud", kDecor, 0, {1, 1, 1, 0.95f});
        auto& drift = e.add<CloudDrift>(cloud);
        drift.unitsPerSecond = c.speed;
        drift.restWhenLeftAloneFor = restWhenLeftAloneFor;
    }

    // The view is always 10 units tall, so shares of its height are fixed heights: the column
    // is laid out for the narrowest phone, where the thumbnail ads in the bottom corners reach
    // in under "Tap to play", and the ribbon shrinks to its width.
    ObjectHandle title = e.createObject("Title");
    addSpriteRenderer(e, title, "title", kHud);
    fitToWidth(e, title, widthOf(e, "title"));
    pinAt(e, title, 50, 82.5f);
    ObjectHandle name = e.createObject("TitleText", title);
    place(e, name, {0, -0.38f, 0});
    text(e, name, "Skypop", 0.62f, kHud, 1, {1, 1, 1, 1});

    // Buddy, a balloon with a face, waves and bobs in four drawings.
    ObjectHandle buddy = e.createObject("Buddy");
    addSpriteRenderer(e, buddy, "buddy_0", kHud);
    pinAt(e, buddy, 50, 56);
    auto& flipBook = e.add<ZombieAnimator>(buddy);
    flipBook.sprites = {sprite(e, "buddy_0"), sprite(e, "buddy_1"), sprite(e, "buddy_2"), sprite(e, "buddy_1")};
    flipBook.framesPerSecond = 5;
    flipBook.unscaledTime = true;
    flipBook.restWhenLeftAloneFor = restWhenLeftAloneFor;

    ObjectHandle start = button(e, "StartButton", "btn_start", {}, false, {0, 0, 0}, kHud, 1);
    pinAt(e, start, 50, 32);
    e.add<StartScript>(start);
    // A pointing hand pulses beside the button: the "tap to play" for a child who cannot read.
    ObjectHandle hint = e.createObject("TapHint", start);
    place(e, hint, {0.95f, -0.55f, 0});
    addSpriteRenderer(e, hint, "tap_hint", kHud, 2);
    e.add<FadeInOutObject>(hint).restWhenLeftAloneFor = restWhenLeftAloneFor;
    ObjectHandle label = e.createObject("TapToPlay", start);
    place(e, label, {0, -1.15f, 0});
    text(e, label, "Tap to play", 0.36f, kHud, 2, {1, 1, 1, 1});

    addCrossPromo(e, true);
}

}  // namespace sky

#include "scenes/LevelScene.h"

#include <algorithm>

#include "game/HomeScript.h"
#include "menus/AnchorScript.h"
#include "menus/ChallengeScript.h"
#include "menus/EasyScript.h"
#include "menus/EscapeKeyScript.h"
#include "menus/HighScript.h"
#include "menus/MediumScript.h"
#include "menus/SelectionMenuScript.h"
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "scenes/CrossPromoScenes.h"
#include "scenes/SceneKit.h"

namespace sky {

namespace {

// Balloon pace per level: `speed` is the seconds of one step up (a balloon needs about a
// dozen steps, each followed by half a second's rest, to cross the screen) and `interval`
// the seconds between new balloons. The game's ramp takes half a second off the step every
// 30 seconds while the step is longer than half a second.
//  - Easy, for a three-year-old: a 2 s step, a new balloon every 2.5 s. A balloon takes
//    half a minute to cross, so a slow, two-handed tap still catches it, and never more
//    than a dozen are up at once. After 90 s of play the ramp has brought it to 0.5 s.
//  - Medium: a 1 s step and a balloon every 1.2 s, with lives lost to balloons that get
//    away over the top; the ramp stops at 0.5 s after 30 s.
//  - High: a 0.7 s step and a balloon every 0.6 s; after 30 s the ramp drops it to 0.2 s, a
//    screen crossed in about eight seconds by a balloon every 0.6 s: hard for a grown-up.
//  - Challenge keeps its 1 s and 1 s: there the hard part is finding the right balloon.
struct Level {
    const char* name;
    const char* card;
    float interval, speed;
};
constexpr Level kEasy{"EasyButton", "level_easy", 2.5f, 2.0f};
constexpr Level kMedium{"MediumButton", "level_medium", 1.2f, 1.0f};
constexpr Level kHigh{"HighButton", "level_high", 0.6f, 0.7f};
constexpr Level kChallenge{"ChallengeButton", "level_challenge", 1, 1};

template <class Script> ObjectHandle levelCard(Engine& e, const Level& level) {
    ObjectHandle card = button(e, level.name, level.card, {}, false, {0, 0, 0}, kHud);
    auto& s = e.add<Script>(card);
    s.interval = level.interval;
    s.speed = level.speed;
    return card;
}

}  // namespace

void buildLevelScene(Engine& e) {
    ObjectHandle camObj;
    addMainCamera(e, camObj);
    skyBackdrop(e);
    ObjectHandle menu = e.createObject("LevelMenu");
    e.add<SelectionMenuScript>(menu);

    // Back to the title, top left, hung from the very corner with a finger's margin; Escape
    // presses it.
    ObjectHandle corner = e.createObject("BackCorner");
    auto& a = e.add<AnchorScript>(corner);
    a.xAnchorLocation = AnchorScript::XAnchorLocations::Left;
    a.yAnchorLocation = AnchorScript::YAnchorLocations::Top;
    ObjectHandle home = button(e, "HomeButton", "btn_home", corner, false, {0.6f, -0.6f, 0}, kHud, 0, 0.8f);
    e.add<HomeScript>(home);
    e.add<EscapeKeyScript>(home);

    ObjectHandle heading = e.createObject("Heading");
    place(e, heading, {0, 3.55f, 0});
    text(e, heading, "Pick a game!", 0.55f, kHud, 0, {1, 1, 1, 1});

    const ObjectHandle cards[] = {levelCard<EasyScript>(e, kEasy), levelCard<MediumScript>(e, kMedium),
                                  levelCard<HighScript>(e, kHigh), levelCard<ChallengeScript>(e, kChallenge)};
    // A row of four on a wide screen, two by two on a tall or square one, chosen again when
    // the window changes shape. The cards stay clear of the bottom corners, where the
    // thumbnail ads go.
    layout(e, menu, [&e, cards] {
        const float viewWidth = e.mainCamera()->viewBounds().width();
        Vec3 at[4];
        float scale = 1;
        if (viewWidth >= 13) {
            scale = 1.2f;
            for (int i = 0; i < 4; ++i) at[i] = {(float(i) - 1.5f) * 2.85f * scale, -0.2f, 0};
        } else {
            scale = std::min(1.0f, (viewWidth - 0.6f) / 5.1f);
            const float dx = 1.35f * scale, dy = 1.45f * scale;
            at[0] = {-dx, 0.1f + dy, 0};
            at[1] = {dx, 0.1f + dy, 0};
            at[2] = {-dx, 0.1f - dy, 0};
            at[3] = {dx, 0.1f - dy, 0};
        }
        for (int i = 0; i < 4; ++i) place(e, cards[i], at[i], scale);
    });

    addCrossPromo(e, false);
}

}  // namespace sky

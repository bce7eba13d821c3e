#include "scenes/MainScene.h"

#include <algorithm>
#include <array>
#include <string>

#include "game/BalloonScript.h"
#include "game/BalloonSpawner.h"
#include "game/BombBlast.h"
#include "game/FadeInOutObject.h"
#include "game/GameManager.h"
#include "game/GameOverScript.h"
#include "game/HomeScript.h"
#include "game/LaunchAgainScript.h"
#include "game/LivesDisplayScript.h"
#include "game/MusicButtonScript.h"
#include "game/PauseButtonScript.h"
#include "game/PointScript.h"
#include "game/PopScript.h"
#include "game/PoppingScript.h"
#include "game/ResumeScript.h"
#include "game/ScoreDisplayScript.h"
#include "game/ShareScript.h"
#include "game/cameraShake.h"
#include "menus/AnchorScript.h"
#include "menus/ClearOfBanner.h"
#include "menus/EscapeKeyScript.h"
#include "menus/FillView.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/Assets.h"
#include "scenes/NetworkAds.h"
#include "scenes/SceneKit.h"

namespace sky {

namespace {

struct Kind {
    const char* name;
    const char* sprite;
    Color color;
};

// Told apart by colour and by the pattern on them, so a colour-blind child can tell them too.
// Each picture is drawn in its kind's colour; the renderer carries the same colour for the
// burst to take.
constexpr Kind kSimpleKinds[] = {
    {"Star", "balloon_star", {0.96f, 0.26f, 0.27f, 1}},   {"Dots", "balloon_dots", {0.23f, 0.55f, 0.98f, 1}},
    {"Stripes", "balloon_stripes", {0.30f, 0.80f, 0.35f, 1}}, {"Heart", "balloon_heart", {1.0f, 0.45f, 0.75f, 1}},
    {"Moon", "balloon_moon", {0.62f, 0.40f, 0.95f, 1}},   {"Flower", "balloon_flower", {1.0f, 0.62f, 0.15f, 1}},
};

// A balloon's picture carries its kind's colours, so it is drawn untinted. Its renderer holds
// the kind's colour only until the balloon has taken it for its burst, on creation; then it
// goes white. In challenge mode a balloon may take the target's picture while keeping its own
// template's colour: tinted, it would look like neither kind.
class OwnColours : public ComponentOf<OwnColours> {
public:
    void start() override {
        if (SpriteRenderer* r = engine().spriteRenderer(object())) r->color = {1, 1, 1, r->color.a};
    }
};

// A dim veil over the whole view under an overlay.
void veil(Engine& e, ObjectHandle parent, float alpha) {
    ObjectHandle v = e.createTemplate("Veil", parent);
    addSpriteRenderer(e, v, "white", kOverlay, 0, {0.08f, 0.10f, 0.22f, alpha});
    e.add<FillView>(v);
}

AnchorScript& anchor(Engine& e, ObjectHandle h, AnchorScript::XAnchorLocations x, AnchorScript::YAnchorLocations y) {
    auto& a = e.add<AnchorScript>(h);
    a.xAnchorLocation = x;
    a.yAnchorLocation = y;
    return a;
}

ObjectHandle balloonTemplate(Engine& e, const Kind& kind, BalloonScript::BalloonCategory category,
                             ObjectHandle explosion, ObjectHandle point) {
    ObjectHandle b = e.createTemplate(std::string(kind.name) + "Balloon");
    e.object(b)->tag = "balloon";
    addSpriteRenderer(e, b, kind.sprite, kBalloons, 0, kind.color);
    e.add<Collider>(b);
    auto& s = e.add<BalloonScript>(b);
    s.explosion = explosion;
    s.point = point;
    s.category = category;
    s.balloonName = kind.name;
    s.interval = 0.5f;
    e.add<OwnColours>(b);  // after the balloon script, whose creation takes the colour first
    return b;
}

ObjectHandle howToPlay(Engine& e, const char* name, const char* card, const char* line) {
    ObjectHandle o = e.createTemplate(name);
    e.object(o)->tag = "HTP";
    addSpriteRenderer(e, o, card, kOverlay, 1);
    fitToWidth(e, o, widthOf(e, card));
    // The whole screen takes the tap: small fingers miss small targets.
    e.add<Collider>(o).size = {100, 100};
    e.add<PoppingScript>(o);
    veil(e, o, 0.35f);
    ObjectHandle t = e.createTemplate("Caption", o);
    // Sized for the longest line, "Pop them before they fly away!", to sit inside the frame
    // with a margin each side.
    place(e, t, {0, -2.05f, 0});
    text(e, t, line, 0.24f, kOverlay, 2);
    return o;
}

std::vector<ObjectHandle> digitRow(Engine& e, ObjectHandle parent, bool isTemplate, int slots, Vec3 first,
                                   float step, float scale, int layer, int order) {
    std::vector<ObjectHandle> row;
    for (int i = 0; i < slots; ++i) {
        std::string name = "Digit" + std::to_string(i);
        ObjectHandle d = isTemplate ? e.createTemplate(name, parent) : e.createObject(name, parent);
        place(e, d, {first.x + step * float(i), first.y, 0}, scale);
        addSpriteRenderer(e, d, "digit_0", layer, order).sprite = {};
        row.push_back(d);
    }
    return row;
}

std::vector<Sprite> digitSprites(Engine& e) {
    std::vector<Sprite> out;
    for (int d = 0; d < 10; ++d) out.push_back(sprite(e, ("digit_" + std::to_string(d)).c_str()));
    return out;
}

}  // namespace

void buildMainScene(Engine& e) {
    using X = AnchorScript::XAnchorLocations;
    using Y = AnchorScript::YAnchorLocations;
    // Camera first: the play scene's controllers sit on it, spawner before game manager, so
    // the spawner's reset runs before the how-to-play overlay holds the game.
    ObjectHandle camObj;
    addMainCamera(e, camObj);
    auto& spawner = e.add<BalloonSpawner>(camObj);
    auto& manager = e.add<GameManager>(camObj);
    auto& music = e.add<AudioSource>(camObj);
    music.clip = clip(e, "music");
    music.loop = true;
    e.add<cameraShake>(camObj);  // a bomb's burst gives the screen a jolt
    skyBackdrop(e);
    addNetworkAds(e, camObj);

    // Effects left by a pop. A bomb leaves a burst of its own that shakes the screen.
    ObjectHandle explosion = e.createTemplate("Explosion");
    addSpriteRenderer(e, explosion, "burst", kEffects);
    e.add<PopScript>(explosion).popSound = clip(e, "pop");
    ObjectHandle bombExplosion = e.createTemplate("Explosion");
    addSpriteRenderer(e, bombExplosion, "burst", kEffects);
    e.add<PopScript>(bombExplosion).popSound = clip(e, "pop");
    e.add<BombBlast>(bombExplosion);
    ObjectHandle point = e.createTemplate("Point");
    addSpriteRenderer(e, point, "point", kEffects, 1);
    e.add<PointScript>(point);

    for (const Kind& k : kSimpleKinds)
        spawner.balloon.push_back(balloonTemplate(e, k, BalloonScript::BalloonCategory::simple, explosion, point));
    spawner.plusTenBalloon = balloonTemplate(e, {"TenPlus", "balloon_tenplus", {1.0f, 0.84f, 0.20f, 1}},
                                             BalloonScript::BalloonCategory::tenPlus, explosion, point);
    spawner.smBalloon = balloonTemplate(e, {"Multiplier", "balloon_multiplier", {0.20f, 0.85f, 0.85f, 1}},
                                        BalloonScript::BalloonCategory::scoreMultiplier, explosion, point);
    spawner.bombBalloon = balloonTemplate(e, {"Bomb", "balloon_bomb", {0.42f, 0.42f, 0.50f, 1}},
                                          BalloonScript::BalloonCategory::bomb, bombExplosion, point);
    // Special balloons: a ten-plus now and then, a bomb to tempt, a rare doubler as a treat.
    spawner.tenPlusInterval = 7;
    spawner.bombInterval = 11;
    spawner.smInterval = 19;

    // Score in the top-left corner, lives in the top-right: each row hangs from an anchor set
    // on the very corner, so it keeps its margin whatever the screen's shape.
    ObjectHandle score = e.createObject("ScoreDisplay");
    e.object(score)->tag = "scoreDisplay";
    anchor(e, score, X::Left, Y::Top);
    auto& scoreScript = e.add<ScoreDisplayScript>(score);
    scoreScript.sprites = digitSprites(e);
    scoreScript.renderers = digitRow(e, score, false, 5, {0.35f, -0.45f, 0}, 0.36f, 1.0f, kHud, 0);

    ObjectHandle lives = e.createObject("LivesDisplay");
    e.object(lives)->tag = "livesDisplay";
    anchor(e, lives, X::Right, Y::Top);
    auto& livesScript = e.add<LivesDisplayScript>(lives);
    livesScript.lifeRemainingSprite = sprite(e, "life_on");
    livesScript.lifeFinishedSprite = sprite(e, "life_off");
    for (int i = 0; i < 3; ++i) {
        ObjectHandle icon = e.createObject("Life" + std::to_string(i), lives);
        place(e, icon, {-0.35f - 0.46f * float(2 - i), -0.45f, 0});
        addSpriteRenderer(e, icon, "life_on", kHud);
        livesScript.renderers.push_back(icon);
    }

    // Challenge header, hung from the top centre: the target balloon with its caption, and
    // an arrow that points at it until the first right pop. The target picture has no
    // collider: a press on it would count as a right pop.
    const float headerY = -1.4f;
    ObjectHandle header = e.createObject("BalloonHeader");
    anchor(e, header, X::Center, Y::Top);
    ObjectHandle backdrop = e.createObject("HeaderBackdrop", header);
    place(e, backdrop, {0, headerY, 0});
    addSpriteRenderer(e, backdrop, "header_backdrop", kHud);
    ObjectHandle caption = e.createObject("TargetBalloonText", header);
    place(e, caption, {-0.42f, headerY, 0});
    text(e, caption, "Pop this one!", 0.27f, kHud, 2);
    ObjectHandle target = e.createObject("BalloonToPop", header);
    place(e, target, {0.95f, headerY, 0}, 0.62f);
    addSpriteRenderer(e, target, kSimpleKinds[0].sprite, kHud, 1);
    auto& targetScript = e.add<BalloonScript>(target);
    targetScript.isStaticBalloon = true;
    targetScript.explosion = explosion;
    targetScript.point = point;
    targetScript.balloonName = kSimpleKinds[0].name;
    ObjectHandle arrow = e.createObject("Arrow");
    anchor(e, arrow, X::Center, Y::Top);
    ObjectHandle arrowPicture = e.createObject("ArrowPicture", arrow);
    place(e, arrowPicture, {0.95f, headerY - 1.3f, 0});
    e.object(arrowPicture)->transform.localRotation = Quat::fromZDegrees(180);
    addSpriteRenderer(e, arrowPicture, "arrow", kHud, 3);
    e.add<FadeInOutObject>(arrowPicture);  // a gentle pulse draws a small child's eye to the target
    spawner.balloonHeader = header;
    spawner.balloonToPopGO = target;
    spawner.targetBalloonTxt = caption;

    // Controls stand above the bottom strip, where the banner goes. The pause button hugs the
    // bottom-right corner and is lifted from there; Escape presses it. The lift is counted in
    // screen pixels, so on a sharp screen it falls short of the strip: then the button rises
    // further, to a margin over the strip, so a finger aimed at it does not open the ad.
    const float bannerMargin = 0.25f;
    ObjectHandle pauseButton = button(e, "PauseButton", "btn_pause", {}, false, {0, 0, 0}, kHud, 5);
    anchor(e, pauseButton, X::Right, Y::Bottom);
    e.add<PauseButtonScript>(pauseButton);
    e.add<ClearOfBanner>(pauseButton).margin = bannerMargin;
    e.add<EscapeKeyScript>(pauseButton);
    // The music button mirrors it on the left, at the height where the lift, the banner and
    // its size put the pause button on this screen: read from the pause button itself, which
    // has been placed by then, when the scene starts and after each change of the window.
    ObjectHandle musicButton = button(e, "MusicButton", "btn_music_on", {}, false, {0, 0, 0}, kHud, 5);
    layout(e, musicButton, [&e, musicButton, pauseButton] {
        const float left = e.mainCamera()->viewBounds().minX;
        const float halfWidth = e.spriteRenderer(musicButton)->bounds().width() * 0.5f;
        e.object(musicButton)->transform.localPosition = {left + std::max(0.5f, halfWidth), e.worldPosition(pauseButton).y, 0};
    });
    auto& musicScript = e.add<MusicButtonScript>(musicButton);
    musicScript.states = {sprite(e, "btn_music_on"), sprite(e, "btn_music_off")};

    // How-to-play overlays, one per mode.
    manager.goHTP_Level1 = howToPlay(e, "HowToPlayLevel1", "htp_level1", "Tap the balloons to pop them!");
    manager.goHTP_Level2 = howToPlay(e, "HowToPlayLevel2", "htp_level2", "Pop them before they fly away!");
    manager.goHTP_Challenge = howToPlay(e, "HowToPlayChallenge", "htp_challenge", "Pop only the one at the top!");

    // Pause overlay: home, resume and play again side by side on the panel, resume in the
    // middle where a child's finger goes first.
    ObjectHandle pause = e.createTemplate("PauseOverlay");
    fitToWidth(e, pause, widthOf(e, "pause_panel"));
    veil(e, pause, 0.45f);
    ObjectHandle panel = e.createTemplate("PausePanel", pause);
    place(e, panel, {0, 0.4f, 0});
    addSpriteRenderer(e, panel, "pause_panel", kOverlay, 1);
    e.add<HomeScript>(button(e, "HomeButton", "btn_home", pause, true, {-1.35f, -0.2f, 0}, kOverlay, 2, 0.85f));
    ObjectHandle resume = button(e, "ResumeButton", "btn_play", pause, true, {0, -0.2f, 0}, kOverlay, 2);
    e.add<ResumeScript>(resume);
    e.add<EscapeKeyScript>(resume);
    e.add<LaunchAgainScript>(button(e, "PlayAgainButton", "btn_replay", pause, true, {1.35f, -0.2f, 0}, kOverlay, 2, 0.85f));
    spawner.pause = pause;

    // Game-over panel: the score and the best score, right-aligned, with home, play again and
    // share, in the pause panel's order: home on the left, the likeliest choice in the middle.
    // On a phone it spans the width, so it stands a little smaller and higher than the centre:
    // clear of the music and pause buttons below and of the hearts above.
    ObjectHandle over = e.createTemplate("GameOverPanel");
    veil(e, over, 0.45f);
    ObjectHandle body = e.createTemplate("GameOverBody", over);
    place(e, body, {0, 0.5f, 0});
    fitToWidth(e, body, widthOf(e, "gameover_panel"), 0.92f);
    ObjectHandle card = e.createTemplate("GameOverCard", body);
    addSpriteRenderer(e, card, "gameover_panel", kOverlay, 1);
    auto& overScript = e.add<GameOverScript>(over);
    overScript.numberSprites = digitSprites(e);
    overScript.currentScoreRenderers = digitRow(e, body, true, 5, {-0.6f, 0.2f, 0}, 0.5f, 1.3f, kOverlay, 2);
    overScript.highScoreRenderers = digitRow(e, body, true, 5, {-0.6f, -1.0f, 0}, 0.5f, 1.3f, kOverlay, 2);
    e.add<HomeScript>(button(e, "HomeButton", "btn_home", body, true, {-1.4f, -2.3f, 0}, kOverlay, 2));
    e.add<LaunchAgainScript>(button(e, "PlayAgainButton", "btn_replay", body, true, {0, -2.3f, 0}, kOverlay, 2));
    e.add<ShareScript>(button(e, "ShareButton", "btn_share", body, true, {1.4f, -2.3f, 0}, kOverlay, 2));
    spawner.gameOver = over;
}

}  // namespace sky

#include "game/PauseButtonScript.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/text/NumberText.h"

namespace sky {

namespace {

std::string point(Vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
    return buf;
}

}  // namespace

std::span<const Method> PauseButtonScript::methods() const {
    static const Method table[] = {method<&PauseButtonScript::adjustPosition>("adjustPosition"),
                                   method<&PauseButtonScript::positionAdjusted>("positionAdjusted")};
    return table;
}

void PauseButtonScript::onPress() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Playing) return;
    Engine& e = engine();
    if (BalloonSpawner* s = BalloonSpawner::find(e)) s->ChangeGameState(BalloonSpawner::GameStates::Paused);
    // The pacing component may not be in this build of the scene; then the pause is all.
    if (ObjectHandle ads = e.find("GoogleAd")) e.sendMessage(ads, "PauseInstertitialCall");
}

void PauseButtonScript::adjustPosition() {
    Engine& e = engine();
    Camera* cam = e.mainCamera();
    const SpriteRenderer* r = e.spriteRenderer(object());
    if (!cam || !r || !r->sprite) return;
    const ScreenSize screen = e.screen();
    e.log().write("MM:Screen Height = " + std::to_string(screen.height));
    e.log().write("MM:Screen Width = " + std::to_string(screen.width));
    const Vec3 p = cam->worldToScreen(position());
    const SpriteInfo& info = e.sprites().info(r->sprite);
    const Vec3 scale = lossyScale();
    const float h = info.pixelHeight * scale.y;
    e.log().write("MM:Pause Button Height = " + shortestText(h));
    e.log().write("MM:Pause Button Width = " + shortestText(info.pixelWidth * scale.x));
    e.log().write("MM:Pause Button Current Pixel Position = " + point(p));
    // Source-image pixels added to screen pixels as they are: the lift is 50 plus half the
    // picture, which clears the banner strip at the bottom on the screens we play on.
    const Vec3 q{p.x, (p.y + 50) + (h * 0.5f), p.z};
    e.log().write("MM:Pause Button New Pixel Position = " + point(q));
    setPosition(cam->screenToWorld(q));
}

// The lift above names a place the button may not end at: a component after this one may
// raise it further clear of the banner.
void PauseButtonScript::positionAdjusted() {
    Engine& e = engine();
    if (Camera* cam = e.mainCamera())
        e.log().write("MM:Pause Button Final Pixel Position = " + point(cam->worldToScreen(position())));
}

}  // namespace sky

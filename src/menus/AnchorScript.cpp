/*
 * Finds the world point of the chosen edge or centre, then moves it inwards by half the sprite's
 * bounds. Each run starts from the camera, not the last position, so repeating it on
 * "screenChanged" does not add up shifts.
 */
#include "menus/AnchorScript.h"

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace sky {

void AnchorScript::start() {
    Engine& e = engine();
    Camera* cam = e.mainCamera();
    if (!cam) return;
    // None also yields 0 here, but the object's present coordinate replaces it further down.
    const float vx = xAnchorLocation == XAnchorLocations::Center ? 0.5f
                     : xAnchorLocation == XAnchorLocations::Right ? 1.0f
                                                                  : 0.0f;
    const float vy = yAnchorLocation == YAnchorLocations::Top ? 1.0f
                     : yAnchorLocation == YAnchorLocations::Center ? 0.5f
                                                                   : 0.0f;
    Vec3 p = cam->viewportToWorld({vx, vy, 0});
    float x = p.x, y = p.y;
    if (const SpriteRenderer* r = e.spriteRenderer(object())) {
        const Bounds b = r->bounds();
        // A left edge at x = -5 and a sprite 2 wide give x = -4. Without a renderer there is no
        // inset.
        if (xAnchorLocation == XAnchorLocations::Left) x += b.width() * 0.5f;
        if (xAnchorLocation == XAnchorLocations::Right) x -= b.width() * 0.5f;
        if (yAnchorLocation == YAnchorLocations::Top) y -= b.height() * 0.5f;
        if (yAnchorLocation == YAnchorLocations::Bottom) y += b.height() * 0.5f;
    }
    const Vec3 now = position();
    if (xAnchorLocation == XAnchorLocations::None) x = now.x;
    if (yAnchorLocation == YAnchorLocations::None) y = now.y;
    setPosition({x, y, now.z});
    // Sent last, because a receiver such as PauseButtonScript lifts the object from the position
    // just set.
    e.sendMessage(object(), "adjustPosition");
}

std::span<const Method> AnchorScript::methods() const {
    static const Method table[] = {method<&AnchorScript::screenChanged>("screenChanged")};
    return table;
}

}  // namespace sky

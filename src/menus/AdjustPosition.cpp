/*
 * Recomputes the point from the current camera and screen size every frame, so it follows changes
 * in either.
 */
#include "menus/AdjustPosition.h"

#include "platform/Engine.h"
#include "platform/render/Camera.h"

namespace sky {

void AdjustPosition::update() {
    Engine& e = engine();
    Camera* cam = e.mainCamera();
    if (!cam) return;
    const ScreenSize s = e.screen();
    setPosition(cam->screenToWorld({xPercentage / 100 * float(s.width), yPercentage / 100 * float(s.height), 1}));
}

}  // namespace sky

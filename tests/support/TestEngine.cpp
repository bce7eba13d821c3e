/*
 * Taps a world point by projecting it once through the main camera, so press and release share one
 * screen position.
 */
#include "support/TestEngine.h"

#include "platform/render/Camera.h"

namespace sky::test {

void EngineTest::tapWorld(Vec3 w) {
    Vec3 s = engine->mainCamera()->worldToScreen(w);
    engine->pointerDown(1, {s.x, s.y});
    engine->frame(1.0 / 60);
    engine->pointerUp(1, {s.x, s.y});
    engine->frame(1.0 / 60);
}

}  // namespace sky::test

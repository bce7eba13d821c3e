/*
 * Maps points between world, viewport and screen pixels. The screen conversions go through the
 * viewport ones, and each call reads the engine's current screen size afresh.
 */
#include "platform/render/Camera.h"

#include "platform/Engine.h"

namespace sky {

float Camera::aspect() const {
    ScreenSize s = engine().screen();
    // A screen without height counts as square, which avoids dividing by zero.
    return s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
}

// With orthographicSize 5 and 960 pixels of height, 960 / 10 gives 96.
float Camera::pixelsPerUnit() const { return float(engine().screen().height) / (2.0f * orthographicSize); }

Vec3 Camera::viewportToWorld(Vec3 v) const {
    Vec3 c = position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    // At size 5 on 540x960, halfW is 2.8125, so viewport x 1 lies 2.8125 right of the camera.
    return {c.x + (v.x * 2 - 1) * halfW, c.y + (v.y * 2 - 1) * halfH, v.z + c.z};
}

Vec3 Camera::worldToViewport(Vec3 w) const {
    Vec3 c = position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {((w.x - c.x) / halfW + 1) * 0.5f, ((w.y - c.y) / halfH + 1) * 0.5f, w.z - c.z};
}

Vec3 Camera::screenToWorld(Vec3 s) const {
    ScreenSize sz = engine().screen();
    return viewportToWorld({s.x / float(sz.width), s.y / float(sz.height), s.z});
}

Vec3 Camera::worldToScreen(Vec3 w) const {
    ScreenSize sz = engine().screen();
    Vec3 v = worldToViewport(w);
    return {v.x * float(sz.width), v.y * float(sz.height), v.z};
}

Bounds Camera::viewBounds() const {
    Vec3 lo = viewportToWorld({0, 0, 0}), hi = viewportToWorld({1, 1, 0});
    return {lo.x, lo.y, hi.x, hi.y};
}

}  // namespace sky

/*
 * Reverses inParent(), turning world values into ones local to a parent.
 */
#include "platform/object/TransformMath.h"

namespace sky {

Vec3 localPositionIn(const WorldTransform& parent, Vec3 p) {
    const Vec3 pp = parent.position, ps = parent.scale;
    // Undone in reverse order: shift, turn back, then divide by scale.
    const Vec2 r = rotate({p.x - pp.x, p.y - pp.y}, parent.rotation.zTurn().inverse());
    return {ps.x != 0 ? r.x / ps.x : 0, ps.y != 0 ? r.y / ps.y : 0, ps.z != 0 ? (p.z - pp.z) / ps.z : 0};
}

Quat localRotationIn(const WorldTransform& parent, Quat q) {
    const Quat w = parent.rotation;
    const float n = w.x * w.x + w.y * w.y + w.z * w.z + w.w * w.w;
    if (n == 0) return q;
    // Conjugate over squared length inverts even an unnormalised quaternion.
    return Quat{-w.x / n, -w.y / n, -w.z / n, w.w / n} * q;
}

}  // namespace sky

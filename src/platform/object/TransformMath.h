#pragma once
// Transforms in the world, in 2D: a parent's position, turn about z and scale carry over to its
// children. The engine walks up the parents through its handles, a step of this maths each.
#include "platform/object/GameObject.h"

namespace sky {

// A child's place in the world, from its parent's and its own local transform.
inline WorldTransform inParent(const WorldTransform& p, const Transform& t) {
    const Vec3 l = t.localPosition, s = t.localScale;
    const Vec2 r = rotate({l.x * p.scale.x, l.y * p.scale.y}, p.rotation.zTurn());
    return {{p.position.x + r.x, p.position.y + r.y, p.position.z + l.z * p.scale.z},
            p.rotation * t.localRotation,
            {s.x * p.scale.x, s.y * p.scale.y, s.z * p.scale.z}};
}

// The local position and rotation that put a child of `parent` at a world position or rotation.
// A parent scaled to nothing on an axis leaves that axis at 0.
Vec3 localPositionIn(const WorldTransform& parent, Vec3 world);
Quat localRotationIn(const WorldTransform& parent, Quat world);

}  // namespace sky

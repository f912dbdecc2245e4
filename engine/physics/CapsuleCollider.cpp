/*
 * Builds a capsule from its fields and the object's scale, turned onto the chosen axis, and
 * registers those fields.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

namespace engine {

ShapeDesc CapsuleCollider::LocalShape(Vec3 scale) const {
    // The physics' capsule runs along its own Y: turn it onto the chosen axis.
    float along = scale.y, across = std::max(scale.x, scale.z);
    Quat turn;
    if (direction == CapsuleDirection::X) {
        along = scale.x;
        across = std::max(scale.y, scale.z);
        // The sign of the quarter turn does not matter, since both ends of a capsule are alike.
        turn = Quat::AngleAxis(90.0f, Vec3{0, 0, 1});
    } else if (direction == CapsuleDirection::Z) {
        along = scale.z;
        across = std::max(scale.x, scale.y);
        turn = Quat::AngleAxis(90.0f, Vec3{1, 0, 0});
    }
    const float r = radius * across;
    // The scaled radius sets the least height: radius 0.5 and height 2 at scale (3, 1, 3) along Y
    // give r = 1.5, so 2 is raised to 3.
    ShapeDesc d = ShapeDesc::Capsule(r, std::max(height * along, 2.0f * r));
    d.rotation = turn;
    return d;
}

void CapsuleCollider::Describe(TypeInfo<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine

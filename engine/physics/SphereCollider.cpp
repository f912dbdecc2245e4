/*
 * Builds the sphere's shape from its scaled radius: 0.5 at scale (1, 3, 2) gives 1.5.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

namespace engine {

ShapeDesc SphereCollider::LocalShape(Vec3 scale) const {
    return ShapeDesc::Sphere(radius * std::max({scale.x, scale.y, scale.z}));
}

void SphereCollider::Describe(TypeInfo<SphereCollider>& t) {
    t.Base<Collider>().Field("radius", &SphereCollider::radius);
}

}  // namespace engine

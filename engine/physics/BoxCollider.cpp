/*
 * Turns full edge lengths into scaled half extents (size 2 at scale 3 gives 3) and registers the
 * size field.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

ShapeDesc BoxCollider::LocalShape(Vec3 scale) const {
    return ShapeDesc::Box({0.5f * size.x * scale.x, 0.5f * size.y * scale.y, 0.5f * size.z * scale.z});
}

void BoxCollider::Describe(TypeInfo<BoxCollider>& t) {
    t.Base<Collider>().Field("size", &BoxCollider::size);
}

}  // namespace engine

/*
 * Builds a convex hull from the collider's own points, its mesh's points or a cube, in that order
 * of preference.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

ShapeDesc MeshCollider::LocalShape(Vec3 scale) const {
    std::vector<Vec3> local = points;
    if (local.empty() && !mesh.empty() && meshSource) meshSource(mesh, local);
    if (local.empty())
        for (int i = 0; i < 8; ++i)
            local.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Scaling comes after the choice of points, so scale (2, 1, 1) stretches the cube to x -1..1.
    for (Vec3& p : local) p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
    return ShapeDesc::ConvexHull(std::move(local));
}

void MeshCollider::Describe(TypeInfo<MeshCollider>& t) {
    t.Base<Collider>().Field("points", &MeshCollider::points).Field("mesh", &MeshCollider::mesh);
}

}  // namespace engine

#pragma once
// A collider's shape as a closed triangle mesh in world space, for whoever needs the level's
// geometry without the physics (the navigation mesh bake). Spheres and capsules come out
// as 8-sided approximations that enclose the true shape's equator.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;

struct ColliderMesh {
    std::vector<Vec3> vertices;          ///< world space, metres
    std::vector<std::uint32_t> indices;  ///< three per triangle; Cross(b - a, c - a) points outward
};

/// The collider as its object's transform places it now (its centre, the object's lossy
/// scale, rotation and position). Empty for a shape with no volume.
ColliderMesh WorldMeshOf(const Collider& collider);

}  // namespace engine

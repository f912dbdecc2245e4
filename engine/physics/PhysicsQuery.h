#pragma once
// Inputs and results of PhysicsWorld's raycasts and overlap tests.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"

namespace engine {

struct QueryFilter {
    std::uint32_t layerMask = 0xFFFFFFFFu;  ///< bit n set = bodies on layer n are considered
    bool includeTriggers = false;           ///< trigger shapes are skipped unless this is set
    /// A body whose shapes are skipped before they are measured (the asker's own, e.g. a
    /// ground probe starting inside its capsule); none by default.
    BodyId ignoreBody{};
};

struct RaycastHit {
    BodyId body;
    ShapeId shape;
    std::uint64_t bodyTag = 0, shapeTag = 0;
    Vec3 point;            ///< world, metres
    Vec3 normal;           ///< world, unit, facing the ray's origin
    float distance = 0;    ///< metres from the origin along the ray
};

struct OverlapHit {
    BodyId body;
    ShapeId shape;
    std::uint64_t bodyTag = 0, shapeTag = 0;
};

}  // namespace engine

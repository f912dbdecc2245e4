#pragma once
// What collision hooks receive. Filled by the physics module after each physics step.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Collider;

struct ContactPoint {
    Vec3 point;
    Vec3 normal;       ///< points from the other object towards this one
    float separation = 0;
};

struct Collision {
    ObjectRef gameObject;            ///< the other side: its body's object, or the collider's own when it has no body
    Collider* collider = nullptr;    ///< the other object's collider that touched (valid during the hook)
    Vec3 relativeVelocity;           ///< metres per second, other minus this, before the step
    std::vector<ContactPoint> contacts;
};

}  // namespace engine

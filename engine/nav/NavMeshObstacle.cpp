/*
 * Works out the world-space shape an obstacle carves and measures how far two such shapes lie
 * apart. Footprint() reduces the fields and the transform to an upright cylinder or a box turned
 * about +Y, and Displacement() bounds the movement between two results, the quantity moveThreshold
 * limits. Activation and deactivation pass the component to NavSubsystem, which holds the carving
 * state as a friend.
 */
#include "engine/nav/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavSubsystem.h"

namespace engine {

namespace {

// cos(1 degree): an up axis at least this close to +Y counts as upright.
constexpr float kUprightCos = 0.99985f;

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

/// Half extents of the axis-aligned box around a box of `half` turned by `q`.
Vec3 BoundingHalf(Quat q, Vec3 half) {
    // Each turned half axis adds its absolute reach per world axis. Half extents (1, 1, 1) turned
    // 45 degrees about z give about (1.41, 1.41, 1).
    const Vec3 ax = Abs(q * Vec3{half.x, 0, 0}), ay = Abs(q * Vec3{0, half.y, 0}), az = Abs(q * Vec3{0, 0, half.z});
    return ax + ay + az;
}

}  // namespace

float NavObstacleFootprint::Displacement(const NavObstacleFootprint& o) const {
    // Infinity exceeds any finite threshold. A cylinder tilted past the upright limit also lands
    // here, since its footprint becomes a box.
    if (cylinder != o.cylinder) return std::numeric_limits<float>::infinity();
    if (cylinder) return Distance(centre, o.centre) + std::fabs(radius - o.radius) + std::fabs(height - o.height);
    // A turn of d radians moves a point r from the axis by at most r d.
    float turn = std::fabs(std::remainder(yawDeg - o.yawDeg, 360.0f)) * kDegToRad;
    // Remainder takes the short way round: yaws 350 and 10 differ by 20 degrees, not 340. With x
    // and z half extents of 1 the reach is 1.41, so that turn adds about 0.49 m.
    const float reach = std::sqrt(halfExtents.x * halfExtents.x + halfExtents.z * halfExtents.z);
    return Distance(centre, o.centre) + (halfExtents - o.halfExtents).length() + reach * turn;
}

NavObstacleFootprint NavMeshObstacle::Footprint() const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    // Mirrored objects have negative scale; the absolute value keeps the extents from going
    // negative.
    const Vec3 scale = Abs(t.lossyScale());
    const Vec3 c = t.TransformPoint(center);
    const bool upright = (q * Vec3::up()).y >= kUprightCos;
    NavObstacleFootprint f;
    if (shape == NavObstacleShape::Cylinder) {
        // A radius of 0.5 under scale (2, 1, 3) gives 1.5, so the circle covers the wider axis.
        const float r = std::fabs(radius) * std::max(scale.x, scale.z);
        const float h = std::fabs(height) * scale.y;
        if (upright) {
            f.cylinder = true;
            f.radius = r;
            f.height = h;
            // The footprint stores the bottom centre while `center` is the middle: a height of 3
            // puts it 1.5 below c.
            f.centre = c - Vec3{0, h * 0.5f, 0};
            return f;
        }
        f.centre = c;
        // The cylinder is first boxed in its own axes, then that box is bounded in world axes, so
        // yawDeg stays 0.
        f.halfExtents = BoundingHalf(q, {r, h * 0.5f, r});
        return f;
    }
    const Vec3 half = Scale(Abs(size), scale) * 0.5f;
    f.centre = c;
    if (upright) {
        const Vec3 fwd = q * Vec3::forward();
        // Yaw comes from the horizontal heading: a forward of (1, 0, 0) gives 90 degrees.
        f.yawDeg = std::atan2(fwd.x, fwd.z) * kRadToDeg;
        f.halfExtents = half;
    } else {
        f.halfExtents = BoundingHalf(q, half);
    }
    return f;
}

void NavMeshObstacle::OnActivate() {
    if (NavSubsystem* nav = gameObject().world().Get<NavSubsystem>()) nav->Join(*this);
}

void NavMeshObstacle::OnDeactivate() {
    if (nav_) nav_->Leave(*this);
}

void NavMeshObstacle::Describe(TypeInfo<NavMeshObstacle>& t) {
    // The names stand in the order the enumerators are declared.
    DescribeEnum<NavObstacleShape>({"Cylinder", "Box"});
    t.Field("shape", &NavMeshObstacle::shape)
        .Field("center", &NavMeshObstacle::center)
        .Field("size", &NavMeshObstacle::size)
        .Field("radius", &NavMeshObstacle::radius)
        .Field("height", &NavMeshObstacle::height)
        .Field("carving", &NavMeshObstacle::carving)
        .Field("moveThreshold", &NavMeshObstacle::moveThreshold)
        .Property("isCarved", [](const NavMeshObstacle& o) { return o.isCarved(); });
}

}  // namespace engine

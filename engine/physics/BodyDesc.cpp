/*
 * Builds shape descriptions from a few sizes and checks shape and body descriptions field by
 * field. The builders check nothing, so a bad size shows up only when a validator is run.
 * ValidateBodyDesc tests the body's own fields first, then passes its shapes one by one to
 * ValidateShapeDesc. The first fault found ends the search, so a description with several faults
 * reports just one.
 */
#include "engine/physics/BodyDesc.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {

// Sizes of the other shape types keep their defaults, which does no harm: the validator reads only
// the sizes that the current type uses.
ShapeDesc ShapeDesc::Box(Vec3 halfExtents) {
    ShapeDesc s;
    s.type = ShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDesc ShapeDesc::Sphere(float radius) {
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = radius;
    return s;
}

ShapeDesc ShapeDesc::Capsule(float radius, float height) {
    ShapeDesc s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
}

// The list is taken by value and then moved, so a caller that hands over a temporary pays for no
// copy of the points.
ShapeDesc ShapeDesc::ConvexHull(std::vector<Vec3> points) {
    ShapeDesc s;
    s.type = ShapeType::ConvexHull;
    s.points = std::move(points);
    return s;
}

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// The comparison already rejects NaN, but infinity would pass it, hence the isfinite test.
bool Positive(float f) { return std::isfinite(f) && f > 0.0f; }
bool NonNegative(float f) { return std::isfinite(f) && f >= 0.0f; }

/// True when the hull points span a volume (not all on one plane, line or point).
bool SpansVolume(const std::vector<Vec3>& p) {
    // The first search compares this with a squared length, so points nearer than 0.001 to the
    // first one count as the same point.
    constexpr float kEps = 1e-6f;
    if (p.size() < 4) return false;
    const Vec3 a = p[0];
    std::size_t i = 1;
    while (i < p.size() && (p[i] - a).lengthSquared() < kEps) ++i;
    if (i == p.size()) return false;
    const Vec3 ab = p[i] - a;
    // Everything before i coincides with the first point and cannot give a third corner, so the
    // search goes on from there.
    std::size_t j = i + 1;
    while (j < p.size() && Cross(ab, p[j] - a).lengthSquared() < kEps) ++j;
    if (j == p.size()) return false;
    // The normal is not unit length, so the test below measures distance from the plane times the
    // length of n. For (0,0,0), (1,0,0), (0,1,0), (0,0,1), n is (0,0,1) and the last point gives
    // 1, so the hull has volume.
    const Vec3 n = Cross(ab, p[j] - a);
    for (std::size_t k = j + 1; k < p.size(); ++k)
        if (std::fabs(Dot(n, p[k] - a)) > kEps) return true;
    return false;
}

}  // namespace

std::string ValidateShapeDesc(const ShapeDesc& s) {
    if (!Finite(s.offset)) return "shape offset is not a finite vector";
    // Only a quaternion of almost no length is refused (below 1e-6, squared 1e-12); one that is
    // merely not unit length passes.
    if (!Finite(s.rotation) || s.rotation.x * s.rotation.x + s.rotation.y * s.rotation.y +
                                       s.rotation.z * s.rotation.z + s.rotation.w * s.rotation.w <
                                   1e-12f)
        return "shape rotation is not a usable quaternion";
    if (!NonNegative(s.material.friction))
        return fmt::format("friction must be finite and >= 0 (got {})", s.material.friction);
    if (!std::isfinite(s.material.restitution) || s.material.restitution < 0.0f ||
        s.material.restitution > 1.0f)
        return fmt::format("bounciness must be in [0, 1] (got {})", s.material.restitution);
    switch (s.type) {
        case ShapeType::Box:
            if (!Positive(s.halfExtents.x) || !Positive(s.halfExtents.y) || !Positive(s.halfExtents.z))
                return fmt::format("box half extents must all be > 0 (got {}, {}, {})", s.halfExtents.x,
                                   s.halfExtents.y, s.halfExtents.z);
            return {};
        case ShapeType::Sphere:
            if (!Positive(s.radius)) return fmt::format("sphere radius must be > 0 (got {})", s.radius);
            return {};
        case ShapeType::Capsule:
            if (!Positive(s.radius)) return fmt::format("capsule radius must be > 0 (got {})", s.radius);
            // NaN needs its own test because comparing it with the radius is false and would let
            // it through. Equality passes: radius 0.5 accepts height 1, which leaves just the two
            // half spheres.
            if (!std::isfinite(s.height) || s.height < 2.0f * s.radius)
                return fmt::format("capsule height must be at least twice its radius (got height {}, radius {})",
                                   s.height, s.radius);
            return {};
        case ShapeType::ConvexHull:
            // Must come before SpansVolume, whose "too close" tests are false for NaN and would
            // take such a point for a distinct corner.
            for (std::size_t i = 0; i < s.points.size(); ++i)
                if (!Finite(s.points[i])) return fmt::format("convex hull point {} is not finite", i);
            if (!SpansVolume(s.points))
                return fmt::format("convex hull needs at least 4 points that are not all in one plane (got {})",
                                   s.points.size());
            return {};
    }
    // Reached only when type holds a value outside the enumerators.
    return "unknown shape type";
}

std::string ValidateBodyDesc(const BodyDesc& b) {
    if (!Finite(b.position)) return "body position is not a finite vector";
    if (!Finite(b.rotation) || b.rotation.x * b.rotation.x + b.rotation.y * b.rotation.y +
                                       b.rotation.z * b.rotation.z + b.rotation.w * b.rotation.w <
                                   1e-12f)
        return "body rotation is not a usable quaternion";
    // Mass is ignored for static and kinematic bodies, so 0 is accepted there.
    if (b.type == BodyType::Dynamic && !Positive(b.mass))
        return fmt::format("mass must be > 0 (got {})", b.mass);
    if (!NonNegative(b.linearDrag)) return fmt::format("drag must be finite and >= 0 (got {})", b.linearDrag);
    if (!NonNegative(b.angularDrag))
        return fmt::format("angular drag must be finite and >= 0 (got {})", b.angularDrag);
    if (b.layer < 0 || b.layer > 31) return fmt::format("layer must be in [0, 31] (got {})", b.layer);
    // A body with no shapes passes. The index counts from 0, so a fault in the second shape starts
    // with "shape 1:".
    for (std::size_t i = 0; i < b.shapes.size(); ++i) {
        std::string e = ValidateShapeDesc(b.shapes[i]);
        if (!e.empty()) return fmt::format("shape {}: {}", i, e);
    }
    return {};
}

}  // namespace engine

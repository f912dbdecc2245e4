#pragma once
// What a body and its shapes are made of, as plain data: the scene loader and the component
// layer fill these in, PhysicsWorld builds the simulation objects from them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class BodyType : std::uint8_t {
    Static,     ///< never moves by itself; SetPose teleports it (colliders without a body)
    Dynamic,    ///< simulated: gravity, forces, contacts
    Kinematic,  ///< moved only by the caller (MoveKinematic); pushes dynamic bodies, is not pushed
};

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule, ConvexHull };

/// Bits for BodyDesc::freezePosition / freezeRotation. The axes are world axes.
namespace Axes {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t X = 1;
inline constexpr std::uint8_t Y = 2;
inline constexpr std::uint8_t Z = 4;
inline constexpr std::uint8_t All = X | Y | Z;
}  // namespace Axes

/// Surface response of one shape. Two touching shapes use the average of their values.
struct PhysicsMaterial {
    float friction = 0.6f;     ///< Coulomb coefficient, >= 0
    float restitution = 0.0f;  ///< bounciness, [0, 1]
};

struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  ///< box, metres, each > 0
    float radius = 0.5f;                 ///< sphere and capsule, metres, > 0
    float height = 2.0f;                 ///< capsule, tip to tip along its local Y, metres, >= 2 × radius
    std::vector<Vec3> points;            ///< convex hull, in the shape's frame, at least 4 not all in a plane
    Vec3 offset;                         ///< shape frame in the body frame, metres
    Quat rotation;
    bool trigger = false;  ///< reports overlaps as trigger events and never pushes anything
    PhysicsMaterial material;
    std::uint64_t userTag = 0;  ///< opaque to the physics; copied into events and query hits

    static ShapeDesc Box(Vec3 halfExtents);
    static ShapeDesc Sphere(float radius);
    static ShapeDesc Capsule(float radius, float height);
    static ShapeDesc ConvexHull(std::vector<Vec3> points);
};

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    Vec3 position;  ///< world, metres; this is also the centre of mass
    Quat rotation;
    float mass = 1.0f;          ///< kg, dynamic bodies only, > 0
    float linearDrag = 0.0f;    ///< 1/s, >= 0: velocity *= 1 / (1 + drag × dt) every step
    float angularDrag = 0.05f;  ///< 1/s, >= 0, same rule for the angular velocity
    bool useGravity = true;
    std::uint8_t freezePosition = Axes::None;  ///< world axes along which the body never moves
    std::uint8_t freezeRotation = Axes::None;  ///< world axes about which the body never turns
    /// Swept collision for fast bodies, so they cannot pass through thin walls. Bullet sweeps
    /// convex shapes only: it works for a body of one centred shape (the ball), not compounds.
    bool continuous = false;
    int layer = 0;            ///< [0, 31]
    std::uint64_t userTag = 0;
    std::vector<ShapeDesc> shapes;
};

/// Empty when the shape can be built; otherwise a sentence naming the offending field and value.
std::string ValidateShapeDesc(const ShapeDesc& shape);
/// Empty when the body can be built (its shapes included); otherwise a sentence naming the field.
std::string ValidateBodyDesc(const BodyDesc& body);

}  // namespace engine

#pragma once
// The rigid-body world: bodies made of shapes, one fixed simulation step per Step call, the
// contact and trigger events of that step, raycasts and overlap tests, and joints. Built on
// Bullet, which stays inside PhysicsWorld.cpp; everything here speaks engine types and handles.
//
// Conventions
// - Units: metres, kilograms, seconds; angular velocities in radians per second about world
//   axes. World +Y is up.
// - A body's position is its centre of mass. Shapes sit at offsets from it; the inertia of a
//   body of several shapes is that of their common bounding box.
// - Drag: each step, after gravity and forces and before contacts are solved, the linear
//   velocity is multiplied by 1 / (1 + drag × dt), and the angular one likewise with the
//   angular drag. At drag 1 and dt 0.02 a free body keeps 98.04 % of its speed per step.
// - Two touching shapes use the average of their frictions and of their bounciness.
// - Shapes closer than kContactOffset (1 cm) count as touching for events.
// - Collision events need at least one dynamic body in the pair; trigger events need at least
//   one dynamic or kinematic body (two static shapes never report anything).
// - Removal: destroying a body or removing a shape while it touches something reports the
//   exit in the next Step's event list (the handles in it then read as invalid; the tags are
//   still there). Bodies that rested on it are woken so they fall.
// - Layers: a body's layer change and a change of the layer matrix take effect from the next
//   Step for contacts; queries see the new layer at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/BodyDesc.h"
#include "engine/physics/ContactEvent.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/PhysicsQuery.h"

namespace engine {

enum class ForceMode : std::uint8_t {
    Force,           ///< newtons, acts over the next step (∆v = F·dt/m)
    Impulse,         ///< newton-seconds, now (∆v = J/m)
    VelocityChange,  ///< m/s, now, whatever the mass
    Acceleration,    ///< m/s², over the next step, whatever the mass
};

class PhysicsWorld {
public:
    static constexpr float kFixedStep = 0.02f;      ///< seconds per Step
    static constexpr float kContactOffset = 0.01f;  ///< metres

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- World --------------------------------------------------------------------------

    void SetGravity(Vec3 gravity);  ///< m/s², default (0, -9.81, 0)
    Vec3 Gravity() const;
    void SetLayerMatrix(const LayerMatrix& matrix);
    void SetLayersCollide(int a, int b, bool collide);
    const LayerMatrix& Layers() const;

    /// Runs exactly one simulation step of `dt` seconds, then collects this step's contact
    /// events (see Events). Forces added since the last Step act during it and are then cleared.
    void Step(float dt = kFixedStep);
    /// Events of the last Step, in a stable order: by body creation order, then shape
    /// creation order, of side A, then of side B. Valid until the next Step; creating,
    /// destroying or changing bodies in between does not touch it.
    std::span<const ContactEvent> Events() const;
    /// Dynamic bodies the last Step may have moved: awake in it, or put to sleep by it, and
    /// any moved by ApplyPositionCorrection since. Each once; in a fixed order for equal runs.
    /// Valid until the next Step; handles may go stale meanwhile. Copying poses out after a
    /// step needs only these: the others have not moved.
    std::span<const BodyId> MovedBodies() const;

    // --- Bodies -------------------------------------------------------------------------

    /// Invalid handle if `desc` fails ValidateBodyDesc.
    BodyId CreateBody(const BodyDesc& desc);
    /// Removes the body with its shapes and joints. Stale handles are ignored.
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;
    std::size_t BodyCount() const;

    /// Invalid handle if the body is stale or `desc` fails ValidateShapeDesc.
    ShapeId AddShape(BodyId body, const ShapeDesc& desc);
    void RemoveShape(ShapeId shape);
    bool IsValid(ShapeId shape) const;
    BodyId ShapeBody(ShapeId shape) const;
    std::uint64_t ShapeUserTag(ShapeId shape) const;
    bool IsTrigger(ShapeId shape) const;
    /// Moves a shape within its body (a child collider whose object moved under the body's).
    void SetShapePose(ShapeId shape, Vec3 offset, Quat rotation);
    /// Applies to contact points made from the next Step on.
    void SetShapeMaterial(ShapeId shape, const PhysicsMaterial& material);
    PhysicsMaterial ShapeMaterial(ShapeId shape) const;
    void SetShapeTrigger(ShapeId shape, bool trigger);
    /// The body's live shapes in creation order. Valid until its shapes change.
    std::span<const ShapeId> Shapes(BodyId body) const;
    /// Distinct Bullet shapes currently shared by all bodies (equal boxes, spheres... share one).
    std::size_t SharedShapeCount() const;

    BodyType Type(BodyId body) const;
    /// Switching to Dynamic keeps the body's mass; to Static or Kinematic zeroes its velocity.
    void SetType(BodyId body, BodyType type);
    void SetKinematic(BodyId body, bool kinematic) {
        SetType(body, kinematic ? BodyType::Kinematic : BodyType::Dynamic);
    }
    float Mass(BodyId body) const;
    void SetMass(BodyId body, float kg);  ///< ignored unless > 0 and finite
    float LinearDrag(BodyId body) const;
    void SetLinearDrag(BodyId body, float perSecond);
    float AngularDrag(BodyId body) const;
    void SetAngularDrag(BodyId body, float perSecond);
    bool UseGravity(BodyId body) const;
    void SetUseGravity(BodyId body, bool on);
    std::uint8_t FreezePosition(BodyId body) const;
    void SetFreezePosition(BodyId body, std::uint8_t axes);
    std::uint8_t FreezeRotation(BodyId body) const;
    void SetFreezeRotation(BodyId body, std::uint8_t axes);
    bool Continuous(BodyId body) const;
    void SetContinuous(BodyId body, bool on);
    int Layer(BodyId body) const;
    void SetLayer(BodyId body, int layer);  ///< ignored outside [0, 31]
    std::uint64_t UserTag(BodyId body) const;
    void SetUserTag(BodyId body, std::uint64_t tag);

    Vec3 Position(BodyId body) const;
    Quat Rotation(BodyId body) const;
    /// Teleports: no sweep, velocities kept (zero for kinematic bodies). For static colliders
    /// moved with their objects and for placing any body.
    void SetPose(BodyId body, Vec3 position, Quat rotation);
    /// Kinematic bodies: the pose to reach by the end of the next Step. The body moves there
    /// during the step with the matching velocity, pushing dynamic bodies and carrying jointed
    /// ones on the way; Position reads the old pose until then. Others: as SetPose.
    void MoveKinematic(BodyId body, Vec3 position, Quat rotation);
    /// World position of a point given in the body's frame.
    Vec3 TransformPoint(BodyId body, Vec3 local) const;

    Vec3 Velocity(BodyId body) const;
    void SetVelocity(BodyId body, Vec3 velocity);  ///< frozen axes stay zero; wakes the body
    Vec3 AngularVelocity(BodyId body) const;
    void SetAngularVelocity(BodyId body, Vec3 radiansPerSecond);

    /// Dynamic bodies only; wakes them.
    void AddForce(BodyId body, Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Force (or impulse...) at a world point: also turns the body.
    void AddForceAtPosition(BodyId body, Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    /// A push away from `centre` through the body's centre of mass, of magnitude `force`
    /// scaled by (1 - distance / radius) and nothing beyond `radius`; radius 0 means no fall-off
    /// and no limit. The direction is taken from a centre lowered by `upwardsModifier` metres,
    /// which lifts the push; a body exactly at the centre is pushed straight up.
    void AddExplosionForce(BodyId body, float force, Vec3 centre, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    bool IsSleeping(BodyId body) const;
    void WakeUp(BodyId body);
    void Sleep(BodyId body);

    // --- Queries ------------------------------------------------------------------------

    /// Nearest hit within maxDistance along `direction` (need not be unit length).
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                      const QueryFilter& filter = {}) const;
    /// Every shape hit, nearest first (ties by creation order). Clears `out` first.
    void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter,
                    std::vector<RaycastHit>& out) const;
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                       const QueryFilter& filter = {}) const;
    /// Every shape overlapping the sphere, in creation order (body, then shape). Clears `out`.
    void SphereOverlap(Vec3 centre, float radius, const QueryFilter& filter, std::vector<OverlapHit>& out) const;
    std::vector<OverlapHit> SphereOverlap(Vec3 centre, float radius, const QueryFilter& filter = {}) const;

    // --- Joints -------------------------------------------------------------------------

    /// Holds the two bodies in their current relative pose. `b` invalid = the world.
    JointId CreateFixedJoint(BodyId a, BodyId b);
    /// Keeps the given world point (as it is now) common to both bodies; they turn freely
    /// about it. `b` invalid = the world.
    JointId CreateBallJoint(BodyId a, BodyId b, Vec3 worldPivot);
    void DestroyJoint(JointId joint);
    bool IsValid(JointId joint) const;

    // --- Coupling for position-based solvers (the rope) ---------------------------------

    /// Generalised inverse mass of a dynamic body for a push at `worldPoint` along the unit
    /// `direction`: how far the point moves per kg·m of position correction. Frozen axes
    /// count as infinitely heavy. 0 for static, kinematic and stale bodies.
    float PointInverseMass(BodyId body, Vec3 worldPoint, Vec3 direction) const;
    /// Moves a dynamic body as if `correction` (kg·m) were applied at `worldPoint`, turning it
    /// as well, and adds the matching velocity (correction over `dt`). Wakes the body.
    void ApplyPositionCorrection(BodyId body, Vec3 worldPoint, Vec3 correction, float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

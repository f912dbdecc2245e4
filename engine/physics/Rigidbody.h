#pragma once
// A simulated body on an object. Its colliders are the object's own and those of its
// descendants that have no Rigidbody of their own (see Collider.h). The body's position is
// the object's origin (also its centre of mass); its inertia is that of its colliders'
// common bounding box.
//
// Who moves whom:
// - Dynamic (isKinematic false): the simulation moves the object; after each physics step
//   the object's world position and rotation are set from the body (sleeping bodies are
//   left alone). Setting the transform yourself teleports the body (velocities kept).
// - Kinematic: the object's transform moves the body. A transform changed between steps is
//   reached during the next step with the matching velocity, so the body pushes dynamic
//   bodies on its way instead of jumping through them. MovePosition/MoveRotation do the
//   same and then set the transform.
//
// Fields are plain data (loaded, copied into spawned copies, hashed): changes reach the
// simulation before the next step, or at once when an operation below is called.
// Operations and velocity writes act at once. On a body not built yet (added since the last
// step) they are kept and replayed in order as it is built, at the next step: a burst of
// pieces, each pushed as it is made, is then built in one go. Reads (velocity, position,
// IsSleeping, body) build it first.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;
class PhysicsSubsystem;

/// How a fast body is kept from passing through thin walls.
enum class CollisionDetectionMode : std::uint8_t {
    Discrete,    ///< contacts at the step's end pose only
    Continuous,  ///< swept against the world (single centred convex shape only; see BodyDesc)
};

/// Bits of Rigidbody::constraints. Axes are world axes.
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 1;
inline constexpr int FreezePositionY = 2;
inline constexpr int FreezePositionZ = 4;
inline constexpr int FreezeRotationX = 8;
inline constexpr int FreezeRotationY = 16;
inline constexpr int FreezeRotationZ = 32;
inline constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
inline constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
inline constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

class Rigidbody final : public Component {
public:
    float mass = 1.0f;          ///< kg, > 0 (other values keep the last good one)
    float drag = 0.0f;          ///< 1/s, >= 0: velocity *= 1 / (1 + drag × dt) per step
    float angularDrag = 0.05f;  ///< 1/s, >= 0, same rule for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    /// RigidbodyConstraints bits: world axes the body may not move along / turn about.
    /// In data also as the bool fields freezePositionX ... freezeRotationZ.
    int constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::Discrete;

    // ---- state (the simulation's; zero before the body exists) ----
    Vec3 velocity() const;                ///< m/s, world
    void SetVelocity(Vec3 v);             ///< dynamic bodies; frozen axes stay zero
    Vec3 angularVelocity() const;         ///< radians per second about world axes
    void SetAngularVelocity(Vec3 w);
    Vec3 position() const;                ///< the body's pose (the transform's after a step)
    Quat rotation() const;

    // ---- operations (dynamic bodies; ignored on kinematic ones) ----
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// A force given in the object's local axes.
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// A push away from `centre`, of `force` scaled by (1 - distance / radius) and nothing
    /// beyond `radius`; radius 0: the whole force whatever the distance. In Force mode it
    /// acts during the next physics step only (∆v = force × 0.02 / mass). `upwardsModifier`
    /// lowers the centre by that many metres for the direction, which lifts the push.
    void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);
    /// Kinematic: reached during the next step, pushing what is in the way, then the
    /// transform is set. Dynamic: a teleport, velocities kept.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    /// The body in PhysicsSubsystem::physicsWorld(); none while not running. Builds a body
    /// added this frame.
    BodyId body();

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<Rigidbody>& t);

private:
    friend class PhysicsSubsystem;
    /// A push or velocity write waiting for the body to be built.
    struct Deferred {
        enum class Kind : std::uint8_t { Force, ForceAtPosition, Torque, Explosion, Velocity, AngularVelocity, Sleep, WakeUp };
        Kind kind = Kind::Force;
        ForceMode mode = ForceMode::Force;
        Vec3 a, b;  ///< force, torque, velocity or explosion centre; the point of application
        float force = 0, radius = 0, upwards = 0;  ///< explosions
        static Deferred Of(Kind k, ForceMode m = ForceMode::Force, Vec3 a = {}, Vec3 b = {}, float force = 0,
                           float radius = 0, float upwards = 0) {
            return {k, m, a, b, force, radius, upwards};
        }
    };
    /// The physics world with this body built and its fields applied; null without one.
    PhysicsWorld* Ready();
    PhysicsWorld* ReadyConst() const;
    /// Keeps `d` for later when the body waits to be built; false otherwise.
    bool Defer(const Deferred& d);
    /// Velocities set before and pushes made while it waited, in order.
    void Replay(PhysicsWorld& world);

    PhysicsSubsystem* physics_ = nullptr;  ///< set while joined
    BodyId body_;
    std::vector<Collider*> attached_;  ///< the colliders whose shapes this body carries
    bool pending_ = false;       ///< joined, body not yet built
    static constexpr std::uint32_t kNotFresh = 0xFFFFFFFFu;
    std::uint32_t fresh_ = kNotFresh;  ///< while a flush builds it: its place in that flush
    std::uint32_t index_ = 0;    ///< in the subsystem's list
    std::uint32_t synced_ = 0;   ///< transform changeCount the physics has seen
    bool root_ = true;           ///< its object has no parent (as of synced_)
    Vec3 pendingVelocity_, pendingAngularVelocity_;  ///< set before it joined (loading, no physics)
    std::vector<Deferred> deferred_;
    Vec3 writtenPosition_;  ///< the pose last copied to the transform
    Quat writtenRotation_;
    bool hasMoveTarget_ = false;
    Vec3 movePosition_;
    Quat moveRotation_;
    // Fields as last handed to the physics.
    float appliedMass_ = 1, appliedDrag_ = 0, appliedAngularDrag_ = 0.05f;
    bool appliedGravity_ = true, appliedKinematic_ = false;
    int appliedConstraints_ = 0;
    CollisionDetectionMode appliedDetection_ = CollisionDetectionMode::Discrete;
    int appliedLayer_ = 0;
};

}  // namespace engine

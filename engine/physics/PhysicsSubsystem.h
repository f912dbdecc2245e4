#pragma once
// Rigid bodies, colliders and ropes as the frame loop sees them: one PhysicsWorld per World,
// fed by the Rigidbody, Collider and ParticleRope components, stepped once per fixed step,
// with the step's contacts dispatched to the components' collision and trigger hooks.
// Installed by InstallPhysics (engine/physics/PhysicsModule.h); components and game code
// reach it through World::Get<PhysicsSubsystem>() or the Physics helpers (Physics.h).
//
// One fixed step (FixedStep, after the physics-step hooks), in this order:
// 1. bodies and colliders added since the last step are built; field changes, layer changes
//    and transforms moved since the last step go in (static colliders are teleported,
//    kinematic bodies are moved to their new pose during the step, dynamic ones teleported);
// 2. one simulation step;
// 3. the ropes' steps (they may move the bodies at their ends);
// 4. dynamic bodies' poses are written to their objects' transforms;
// 5. the step's contacts go to the hooks, in the step's order (the body created first, then
//    its shape created first, on the first side), enter and stay as the simulation reports
//    them, exits of pairs that stopped touching among them.
//
// Who hears a contact: for each side of a touching pair, every running component of the
// collider's own object, then, when the collider belongs to a body on another object (a
// child collider, such as a field-of-view trigger under its officer), every running
// component of the body's object. Side A (the earlier body) is served first. Each hears the
// other side: Collision::gameObject and Collision::collider are the other collider's object
// and collider; OnTrigger* receive the other collider. Components of objects being
// destroyed hear nothing more.
//
// Removal: a collider that stops running (removed, disabled, its object deactivated or
// destroyed) ends its pairs at once: the exit hooks run there and then on both sides, while
// the collider still exists, so OnTriggerExit sees an object destroyed inside a trigger.
// A collider whose shape is re-built (resized, re-scaled, moved to another body when a
// Rigidbody comes or goes) keeps its pairs: they go on as stays, or exit if they no longer
// touch after the next step.
//
// Handlers may destroy, deactivate, spawn, change layers, add forces, add or remove
// components: the step's list is not touched by that, and every pair still reported after
// a change is served (pairs of a collider that was removed meanwhile are skipped, their exit
// having been served at the removal).
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Component;
struct Collision;
class GameObject;
class ParticleRope;
class Rigidbody;
struct TypeDesc;
class World;

/// A query's answer about one collider. Pointers are valid until components change.
struct ColliderHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  ///< the collider's object
    Rigidbody* rigidbody = nullptr;    ///< the body it belongs to; null for a static collider
    Vec3 point;                        ///< world, metres
    Vec3 normal;                       ///< unit, facing the ray's origin
    float distance = 0;                ///< metres along the ray
};

class PhysicsSubsystem final : public Subsystem {
public:
    /// Everything: queries of "any length" are cut at this many metres.
    static constexpr float kMaxRayLength = 10000.0f;
    static constexpr int kAllLayers = -1;

    /// Reads the project's "physics" section and layer matrix; bad keys go to World::errors().
    explicit PhysicsSubsystem(World& world);
    ~PhysicsSubsystem() override;
    PhysicsSubsystem(const PhysicsSubsystem&) = delete;
    PhysicsSubsystem& operator=(const PhysicsSubsystem&) = delete;

    PhysicsWorld& physicsWorld() { return physics_; }
    const PhysicsWorld& physicsWorld() const { return physics_; }
    const PhysicsSettings& settings() const { return settings_; }
    /// Fixed steps simulated since installation.
    std::uint32_t stepCount() const { return steps_; }

    // ---- queries (see the layer mask on the object's layer; triggers only when asked) ----
    /// Nearest hit within maxDistance along `direction` (need not be unit length).
    std::optional<ColliderHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayLength,
                                       int layerMask = kAllLayers, bool includeTriggers = false);
    /// Every collider hit, nearest first. The colliders of `ignore`'s body, when given, are
    /// left out before they are measured (a probe starting inside its own capsule).
    std::vector<ColliderHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayLength,
                                        int layerMask = kAllLayers, bool includeTriggers = false,
                                        const Rigidbody* ignore = nullptr);
    /// Every collider overlapping the sphere, each once, in creation order of their shapes.
    std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, int layerMask = kAllLayers,
                                         bool includeTriggers = false);

    /// Builds what was added since the last step (queries and Rigidbody operations do it).
    void Flush();
    /// Also hands every moved transform to the simulation now, instead of at the next step.
    void SyncTransforms();

    // ---- the frame loop ----
    void FixedStep(World& world, float dt) override;

    // ---- called by the components as they start and stop running ----
    void Join(Rigidbody& body);
    void Leave(Rigidbody& body);
    void Join(Collider& collider);
    void Leave(Collider& collider);
    void Join(ParticleRope& rope);
    void Leave(ParticleRope& rope);
    /// A kinematic body moved by MovePosition/MoveRotation: its transform follows after the step.
    void AddMover(Rigidbody& body);
    /// Applies the body's fields now (operations call it before acting).
    void Apply(Rigidbody& body);
    /// The collider a shape tag names, if it still runs.
    Collider* ColliderOfTag(std::uint64_t tag) const;
    /// The running Rigidbody on `o` or its nearest ancestor with one; null when none.
    Rigidbody* BodyOf(const GameObject& o) const;

private:
    struct Side;
    Rigidbody* HostOf(const Collider& c) const;
    void BuildPending();
    void Detach(Collider& c);
    void AttachTo(Collider& c, Rigidbody& rb);
    void Unattach(Collider& c);
    ShapeDesc ShapeFor(Collider& c, const Rigidbody* host, bool& ok);
    void MarkRebuilt(Collider& c);
    void CreateStaticBody(Collider& c, const ShapeDesc& shape);
    void ListStatic(Collider& c, bool on);
    void SyncIn(bool transformsOnly);
    /// `hostMoved`: the game changed the body's transform since the last step.
    void SyncCollider(Collider& c, Rigidbody* host, bool hostMoved);
    static std::uint32_t SyncMark(const Collider& c, const Rigidbody* host);
    void WriteBack();
    void StepRopes(float dt);
    void Dispatch();
    void EndPair(Collider& a, Collider& b, bool trigger);
    /// The object of the body `c` belongs to, when that is not `c`'s own.
    GameObject* BodyObjectOf(const Collider& c) const;
    /// Whether any component besides the engine's own could hear `c`'s side of a contact.
    bool Listened(Collider& c) const;
    /// Calls the hook on every component that hears `self`'s side; false when none does.
    bool Deliver(Collider& self, Collider& other, int hook, const Side* side);
    bool Silent(const Component& c) const;
    bool Quiet(const GameObject& o, Collider::QuietCache& cache) const;
    static bool FieldsChanged(const Rigidbody& rb);
    bool CheckBodyField(Rigidbody& rb, const char* field, float& value, float& applied, bool positive);
    void ReportCollider(const Collider& c, const std::string& field, const std::string& message);
    PhysicsMaterial MaterialOf(Collider& c);

    World& world_;
    PhysicsSettings settings_;
    PhysicsWorld physics_;
    std::vector<Rigidbody*> bodies_;       ///< running, in joining order
    std::vector<Collider*> colliders_;     ///< running, in joining order
    std::vector<Collider*> statics_;       ///< those with a static body of their own
    std::vector<ParticleRope*> ropes_;     ///< running, in joining order
    std::vector<Handle> pendingBodies_;    ///< Rigidbodies to build, in joining order
    std::vector<Handle> homeless_;         ///< colliders to give a body, in order
    std::vector<Handle> rebuilt_;          ///< colliders whose new shape the next step reports
    std::vector<Handle> movers_;           ///< bodies with a MovePosition/MoveRotation target
    std::vector<Handle> receivers_;        ///< scratch for Deliver, used as a stack
    /// What Deliver hands the collision hooks, one per level of nesting (a hook that ends a
    /// pair hears exits inside its own delivery), kept so their contact lists are not
    /// allocated for every contact.
    std::vector<std::unique_ptr<Collision>> collisions_;
    std::size_t collisionDepth_ = 0;
    std::vector<const TypeDesc*> silent_;  ///< engine types whose collision hooks are empty
    // BuildPending's scratch, kept to spare allocations.
    struct Member {
        Collider* collider;
        ShapeDesc shape;
    };
    std::vector<Rigidbody*> freshScratch_;
    std::vector<std::vector<Member>> membersScratch_;
    std::vector<Handle> homelessScratch_;
    BodyDesc bodyScratch_;
    std::uint32_t steps_ = 0;
    bool flushing_ = false;
    bool dispatching_ = false;  ///< inside Dispatch (step-long caches hold)
};

}  // namespace engine

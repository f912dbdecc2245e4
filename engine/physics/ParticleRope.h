#pragma once
// A rope of particles between two objects, solved after each physics step (ParticleRopeSim
// underneath: see that header and docs/rope.md for how it holds a heavy body).
//
// Each end hangs from an object. When that object, or an ancestor, has a running Rigidbody,
// the end is fixed to the body at the object's position (bound when the end is attached)
// and the rope pulls the body; otherwise the end follows the object's world position,
// read at every physics step. An end whose object is none, inactive or destroyed hangs free.
// Changing `first`/`last` re-attaches that end at the next step, as Attach does.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/ParticleRopeSim.h"

namespace engine {

class PhysicsSubsystem;

class ParticleRope final : public Component {
public:
    ObjectRef first, last;     ///< what the two ends hang from
    float restLength = 2.0f;   ///< metres, > 0; changes are eased in (see SetLength)
    int segments = 16;         ///< [1, 256]
    float stiffness = 1.0f;    ///< (0, 1]
    float damping = 0.5f;      ///< 1/s, >= 0
    int iterations = 10;       ///< [1, 100] constraint passes per step
    float lengthSpeed = 5.0f;  ///< m/s, fastest change of length
    /// How much the rope moves the body at each end: 1 physical, 0 never (for a body whose
    /// velocity the game sets every step, which the rope would otherwise hold back). >= 0.
    float firstPull = 1.0f, lastPull = 1.0f;
    bool useFloor = false;     ///< keep the particles above floorHeight
    float floorHeight = 0.0f;  ///< metres, world Y

    /// segments + 1 world positions, first end first; empty before the first physics step.
    std::vector<Vec3> positions() const;
    /// The same positions without a copy; valid until the next physics step or a change of
    /// the rope's fields.
    std::span<const Vec3> positionsView() const;
    /// The rest length the rope has now (on its way to restLength after a change).
    float currentLength() const;
    /// Sum of the segment lengths now, metres.
    float pathLength() const;

    /// Eases the rest length to `metres` (speeding up to lengthSpeed, braking before the
    /// target), so a jump from 2 m to 4 m never yanks what hangs on it.
    void SetLength(float metres);
    void Attach(RopeEnd end, ObjectRef object);
    void Detach(RopeEnd end) { Attach(end, ObjectRef()); }

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<ParticleRope>& t);

private:
    friend class PhysicsSubsystem;
    /// One rope step after the physics step: (re)builds the simulation when its fields
    /// changed, follows the ends, steps.
    void Advance(PhysicsSubsystem& physics, float dt);
    ParticleRopeDesc Wanted(const PhysicsSubsystem& physics) const;
    RopeAttachment EndAttachment(PhysicsSubsystem& physics, int end);

    PhysicsSubsystem* physics_ = nullptr;
    std::uint32_t index_ = 0;
    std::unique_ptr<ParticleRopeSim> sim_;
    // What the simulation was built with, to notice field changes.
    ParticleRopeDesc built_;
    ObjectRef bound_[2];  ///< the objects the ends were attached to
    float boundPull_[2] = {1, 1};
};

}  // namespace engine

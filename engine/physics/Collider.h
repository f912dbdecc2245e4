#pragma once
// The base of the collider components: a shape on an object, solid or a trigger, with a
// centre offset and a surface material.
//
// Which body a collider belongs to: the nearest running Rigidbody on its own object or on
// an ancestor. All the colliders that share that body form one compound that moves with the
// body's object. A collider with no body above it is static: it has a body of its own that
// follows its object's transform whenever the transform changes (teleporting, it does not
// push anything). Shapes are sized by the object's lossy scale (absolute values; a sphere
// takes the largest axis, a capsule's radius the larger of its two cross axes).
//
// Enabling, disabling, activating, deactivating, adding and removing the component take
// effect at once for queries that follow and from the next physics step for contacts.
// Field changes (size, centre, trigger, material) are picked up before the next step.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/BodyDesc.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/PhysicsMaterialRef.h"

namespace engine {

class PhysicsSubsystem;
class Rigidbody;

class Collider : public Component {
public:
    /// Reports overlaps (OnTrigger* hooks) and never pushes anything.
    bool isTrigger = false;
    /// Shape centre in the object's local space, metres before scaling.
    Vec3 center;
    /// Surface (friction, bounciness) by name from the project's physics materials.
    PhysicsMaterialRef material;

    /// The body this collider is part of: null for a static collider (or before the next
    /// physics step, for one that was just added).
    Rigidbody* attachedRigidbody() const;
    /// The shape in the subsystem's PhysicsWorld; none while the collider is not running
    /// or waits for the next step to be built.
    ShapeId shape() const { return shape_; }

    /// The shape in the collider's own frame (centre and offset excluded), its sizes
    /// multiplied by `scale` (the object's absolute lossy scale). Sizes may come out
    /// invalid (zero, negative): the subsystem clamps them.
    virtual ShapeDesc LocalShape(Vec3 scale) const = 0;

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<Collider>& t);

protected:
    /// Whether the subclass's own shape fields differ from the ones last built, and
    /// remembering them; the base's fields are compared by the subsystem.
    virtual bool ShapeFieldsChanged() const = 0;
    virtual void KeepShapeFields() = 0;

private:
    friend class PhysicsSubsystem;

    /// Another collider this one touches (or overlaps), as the hooks last reported it.
    struct Touching {
        Handle other;
        bool trigger = false;
        std::uint32_t seen = 0;  ///< step that last reported the pair (re-built colliders only)
        bool heard = false;      ///< this side's components heard the pair's enter
    };

    /// Whether an object has only engine components that ignore contacts, remembered until
    /// its component list changes (size or last component), so the usual crate or floor
    /// costs no hook calls.
    struct QuietCache {
        Handle object, last;
        std::size_t count = 0;
        std::uint32_t step = 0xFFFFFFFFu;  ///< physics step it was last checked in
        bool quiet = false;
    };

    PhysicsSubsystem* physics_ = nullptr;  ///< set while joined
    Handle host_;                          ///< the Rigidbody's handle; none when static
    BodyId ownBody_;                       ///< static colliders: the body of their own
    ShapeId shape_;
    bool homeless_ = false;       ///< waiting to be given a body (next flush)
    std::uint32_t index_ = 0;     ///< in the subsystem's list
    static constexpr std::uint32_t kNotListed = 0xFFFFFFFFu;
    std::uint32_t staticIndex_ = kNotListed;  ///< in the subsystem's list of static colliders
    /// What the physics has seen of the transform: a static collider's changeCount; for a
    /// collider on a body's descendant, its changeCount minus the body object's.
    std::uint32_t synced_ = 0;
    bool onHostObject_ = false;   ///< on the very object of the body it belongs to
    Vec3 hostScale_;              ///< its body object's lossy scale when its shape was last worked out
    std::uint32_t rebuilt_ = 0;   ///< step that first reports its new shape (0 = none pending)
    int layer_ = 0;               ///< static colliders: layer handed to the physics
    ShapeDesc built_;             ///< as handed to the physics, in the body's frame
    bool builtTrigger_ = false;
    Vec3 builtCenter_;
    PhysicsMaterialRef builtMaterial_;
    PhysicsMaterialRef reportedMaterial_;  ///< last unknown name reported
    bool shapeReported_ = false;           ///< the shape fields' fault was reported
    std::vector<Touching> touching_;
    QuietCache ownQuiet_, bodyQuiet_;
    std::uint32_t listenedStep_ = 0xFFFFFFFFu;  ///< step whose dispatch `listened_` is for
    bool listened_ = false;
};

}  // namespace engine

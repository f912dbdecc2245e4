/*
 * Runs rigid-body physics on Bullet behind generation-checked ids. Bodies, shapes and joints live
 * in reusable slots; a body slot owns a btRigidBody for its pose and solid shapes, plus a second
 * collision object that follows it when it has trigger shapes. Structural edits mostly go through
 * Rebuild, which takes the body out of the Bullet world, remakes its shapes and puts it back. Step
 * applies queued layer changes, runs one Bullet step with PreTick and PostTick hooked into it,
 * then turns contact manifolds into events. Queries read the same world and map Bullet's child
 * indices back to shape slots.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "engine/physics/ContactTracker.h"

namespace engine {

namespace {

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 Ours(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Rotations passed through here are normalised first, so callers need not hand in unit
// quaternions.
btQuaternion Bt(Quat q) {
    const Quat n = q.normalized();
    return {n.x, n.y, n.z, n.w};
}
Quat Ours(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform Bt(Vec3 p, Quat q) { return btTransform(Bt(q), Bt(p)); }

/// 1 on free axes, 0 on frozen ones: Bullet's linear and angular factors.
btVector3 FreeAxes(std::uint8_t frozen) {
    // With X and Z frozen this gives (0, 1, 0); multiplying a velocity by it clears the frozen
    // components and leaves the rest as they were.
    return {(frozen & Axes::X) ? 0.0f : 1.0f, (frozen & Axes::Y) ? 0.0f : 1.0f, (frozen & Axes::Z) ? 0.0f : 1.0f};
}

/// Which of a body's two Bullet objects a collision object is (its user index 2).
enum ObjectKind : int { kSolidObject = 0, kTriggerObject = 1 };

// Stands for "no slot" in index fields, so it must stay out of reach of real slot numbers.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Bullet's default box margin is 4 cm, taken from inside the box; for a 5 cm debris piece that
// would turn the box inside out. Hull margins are added outside the hull, so a large margin
// leaves hulls floating. Both are kept to a fraction of the shape's smallest size.
constexpr float kMaxMargin = 0.04f;
constexpr float kMaxHullMargin = 0.01f;

// Continuous detection: a body that would move more than this fraction of its smallest radius
// in one step is swept with a sphere of kCcdSweptFraction of that radius. The sphere is kept
// smaller than the body so a body sliding on a floor does not catch on it.
constexpr float kCcdThresholdFraction = 0.5f;
constexpr float kCcdSweptFraction = 0.8f;

}  // namespace

// The Bullet world and the slot tables behind PhysicsWorld. Bullet objects and the pair filter
// hold raw pointers to this struct, so it has to stay at one address, which is why PhysicsWorld
// keeps it on the heap through a unique_ptr.
struct PhysicsWorld::Impl {
    /// One distinct Bullet shape, shared by every shape slot with the same geometry.
    struct SharedShape {
        std::unique_ptr<btCollisionShape> shape;
        // A copy of the cache key, so that Release can find the map entry from the shape alone.
        std::string key;
        // Number of live shape slots using this geometry. Release erases the cache entry when it
        // reaches 0.
        std::uint32_t refs = 0;
        float innerRadius = 0;  ///< metres: half the smallest thickness
    };

    // One shape of a body. The slot is reused after the shape is freed; `generation` goes up each
    // time, so an id from before no longer matches in Shape().
    struct ShapeSlot {
        std::uint32_t generation = 1;
        bool live = false;
        std::uint32_t body = kNone;
        // Creation number, drawn from a counter rather than from the slot index. Query results are
        // ordered by it, so reusing an old slot does not move a newer shape ahead of an older one.
        std::uint32_t serial = 0;
        bool trigger = false;
        PhysicsMaterial material;
        std::uint64_t userTag = 0;
        // Pose relative to the body's origin, with a normalised rotation.
        btTransform local = btTransform::getIdentity();
        bool centred = true;  ///< local transform is the identity
        // Set while the slot is live and counted in the shared shape's `refs`; null once freed.
        SharedShape* shared = nullptr;
    };

    // One body with its Bullet objects. The settings stored here are the master copy: ApplyType
    // pushes them into `rb` again after each rebuild, so a value written to `rb` alone would be
    // lost at the next shape or type change.
    struct BodySlot {
        std::uint32_t generation = 1;
        bool live = false;
        std::uint32_t serial = 0;
        BodyType type = BodyType::Dynamic;
        // Kept for static and kinematic bodies too, whose Bullet mass is 0, so that a later switch
        // to Dynamic finds it again.
        float mass = 1;
        float linearDrag = 0, angularDrag = 0;
        bool useGravity = true;
        std::uint8_t freezePosition = 0, freezeRotation = 0;
        bool continuous = false;
        int layer = 0;
        std::uint64_t userTag = 0;

        std::unique_ptr<btRigidBody> rb;  ///< always present: holds the pose even with no solid shape
        std::unique_ptr<btCompoundShape> solidCompound;
        std::unique_ptr<btCollisionObject> triggerObject;  ///< the trigger shapes, following rb
        std::unique_ptr<btCompoundShape> triggerCompound;
        // Whether each object is registered with the Bullet world right now. Removal and bounds
        // updates test these, since a static body with no solid shape is never added.
        bool rbInWorld = false, triggerInWorld = false;
        std::uint32_t movingIndex = kNone;  ///< in `moving`, or kNone
        bool wasAwake = false;              ///< dynamic and awake after the previous step
        // Lets ApplyPositionCorrection see that PostTick has already listed the body for this
        // step, so that it is not listed twice.
        std::uint32_t movedStep = 0;        ///< `steps` when last put on `moved`

        std::vector<ShapeId> shapes;                ///< creation order
        std::vector<std::uint32_t> solidChildren;    ///< shape slot of each solid compound child
        std::vector<std::uint32_t> triggerChildren;  ///< same for the trigger object
        std::vector<std::uint32_t> joints;           ///< joint slots touching this body
        /// Kinematic bodies: where MoveKinematic asked to be by the end of the next step.
        bool hasTarget = false;
        btTransform target = btTransform::getIdentity();
    };

    // A constraint between two bodies, or between one body and the world, in which case `b` is
    // kNone. The constraint refers to the rigid bodies directly, so it has to be destroyed before
    // either of them.
    struct JointSlot {
        std::uint32_t generation = 1;
        bool live = false;
        std::unique_ptr<btTypedConstraint> constraint;
        std::uint32_t a = kNone, b = kNone;
        // Both bodies list the joint, and taking either one out of the world removes the
        // constraint. This flag stops the other from adding or removing it a second time.
        bool inWorld = false;
    };

    /// Broadphase filter: the layer matrix, no pair within one body, and only pairs that can
    /// report something (see the header's conventions).
    struct PairFilter final : btOverlapFilterCallback {
        // Set in the Impl constructor before the filter is handed to Bullet.
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return impl->PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    // Declaration order is destruction order in reverse: the world goes after every object.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    // Keeps pointers to the dispatcher, broadphase, solver and configuration, so it is declared
    // after them and destroyed before them.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // Declared before `bodies`, and so destroyed after them: the bodies' collision objects and
    // compounds point at the shapes held here. Each entry is a separate heap object, so a
    // SharedShape pointer survives rehashing.
    std::unordered_map<std::string, std::unique_ptr<SharedShape>> shapeCache;
    std::vector<ShapeSlot> shapes;
    std::vector<std::uint32_t> freeShapes;
    std::vector<BodySlot> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<JointSlot> joints;
    std::vector<std::uint32_t> freeJoints;
    /// Live dynamic and kinematic body slots. Order does not matter (each body is handled on
    /// its own in the tick callbacks), so removal swaps the last entry in.
    std::vector<std::uint32_t> moving;
    // Body slots whose layer changed since the last step. A slot may appear twice, or be destroyed
    // or reused meanwhile; ApplyPendingRefilters copes with each case.
    std::vector<std::uint32_t> pendingRefilter;
    /// Dynamic bodies the last Step (or a position correction after it) may have moved.
    std::vector<BodyId> moved;
    std::uint32_t steps = 0;
    // Set by a change to the layer matrix, which can affect pairs of any two bodies. The next step
    // then re-adds all live bodies instead of just the queued ones.
    bool refilterAll = false;

    LayerMatrix layers;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Start at 1 and grow by one for each body or shape created, whichever slot it lands in.
    std::uint32_t nextBodySerial = 1, nextShapeSerial = 1;
    std::size_t liveBodies = 0;

    // What contact events say about each body object, two entries per body slot (solid, then
    // trigger object), kept ready so that collecting contacts after a step reads one small
    // record per side instead of walking the body and shape slots. `velocity` is written
    // just before each step. For an object of several shapes the shape fields are those of
    // its first child, and multiShape is set.
    std::vector<ContactTracker::Side> sides;
    // Indexed like `sides`. Nonzero means a contact point's child index must be looked up, because
    // the ready-made side describes the first child alone.
    std::vector<std::uint8_t> multiShape;
    ContactTracker tracker;
    bool eventsValid = false;  ///< the last Step ran (a Step of no time reports nothing)

    Impl();
    ~Impl();

    // --- lookups
    BodySlot* Body(BodyId id) {
        // An id resolves when its index is in range, the slot is live and the generations match.
        // Otherwise the result is null, which the public methods treat as "do nothing" or answer
        // with a default. The pointer goes stale if `bodies` grows.
        if (id.index >= bodies.size()) return nullptr;
        BodySlot& b = bodies[id.index];
        return b.live && b.generation == id.generation ? &b : nullptr;
    }
    const BodySlot* Body(BodyId id) const { return const_cast<Impl*>(this)->Body(id); }
    ShapeSlot* Shape(ShapeId id) {
        if (id.index >= shapes.size()) return nullptr;
        ShapeSlot& s = shapes[id.index];
        return s.live && s.generation == id.generation ? &s : nullptr;
    }
    const ShapeSlot* Shape(ShapeId id) const { return const_cast<Impl*>(this)->Shape(id); }
    // For operations that make sense on simulated bodies alone, such as forces and velocities:
    // static and kinematic bodies give null just as stale ids do.
    BodySlot* Dynamic(BodyId id) {
        BodySlot* b = Body(id);
        return b && b->type == BodyType::Dynamic ? b : nullptr;
    }
    // Builds the id from the slot's current generation without testing `live`, so callers pass
    // slots they know to be in use.
    BodyId IdOf(std::uint32_t slot) const { return {slot, bodies[slot].generation}; }
    ShapeId ShapeIdOf(std::uint32_t slot) const { return {slot, shapes[slot].generation}; }

    /// Shape slot of child `index` of a body object (-1 or out of range: the first child).
    std::uint32_t ShapeAt(const btCollisionObject* o, int index) const {
        // The collision object carries its body slot in user index 1 and its kind in user index 2.
        // Together they select the child list that was used to build its shape.
        const BodySlot& b = bodies[static_cast<std::uint32_t>(o->getUserIndex())];
        const auto& list = o->getUserIndex2() == kTriggerObject ? b.triggerChildren : b.solidChildren;
        const std::size_t n = list.size();
        // An object whose list is empty, such as the solid side of a trigger-only body, has no
        // shape to name. Callers have to check for kNone.
        if (n == 0) return kNone;
        // A body with a single bare shape has no compound, and Bullet then reports child index -1,
        // which falls back to entry 0. For a list {5, 9}, index 1 gives slot 9 and index -1 gives
        // slot 5.
        return list[index >= 0 && static_cast<std::size_t>(index) < n ? static_cast<std::size_t>(index) : 0];
    }

    bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const;
    bool QueryAccepts(const btCollisionObject* o, const QueryFilter& f) const;

    // --- shapes
    SharedShape* Acquire(const ShapeDesc& d);
    void Release(SharedShape* s);
    std::uint32_t NewShapeSlot(std::uint32_t body, const ShapeDesc& d);
    void FreeShapeSlot(std::uint32_t slot);

    // --- bodies
    void BuildShapes(BodySlot& b);
    void ApplyType(BodySlot& b);
    void ApplyCcd(BodySlot& b);
    void ApplyFreezeRotation(BodySlot& b);
    void AddToWorld(std::uint32_t slot);
    void RemoveFromWorld(BodySlot& b);
    void Rebuild(std::uint32_t slot);
    void WakeTouching(std::uint32_t slot);
    void SyncTrigger(BodySlot& b);
    void RefreshSides(std::uint32_t slot);
    void SetMoving(std::uint32_t slot, bool on);
    void DestroyJointSlot(std::uint32_t slot);
    void ApplyPendingRefilters();

    // --- step
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    static void PostTick(btDynamicsWorld* world, btScalar dt);
    void CollectContacts();

    // --- materials, queries, joints
    static PhysicsMaterial MaterialOf(const btCollisionObject* o, int index);
    static bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1);
    struct RayCollector;
    struct OverlapCollector;
    struct SphereCandidates;
    /// Whether a sphere at `centre` touches shape `s` placed at `t`: 1 or 0, or -1 when the
    /// shape is of a kind this does not measure.
    static int SphereTouches(const btCollisionShape* s, const btTransform& t, const btVector3& centre, float radius);
    std::uint32_t NewJointSlot();
};

PhysicsWorld::Impl::Impl() {
    // The filter goes in before any object is added, so no broadphase pair is created without
    // PairAllowed having been asked.
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(Bt(gravity));
    // Only awake objects get their bounds refreshed each step; everything that moves a
    // sleeping or static object (SetPose, shape changes, rope corrections) refreshes them.
    world.setForceUpdateAllAabbs(false);
    // Both callbacks get `this` as the world user info, which is how the static functions find
    // their Impl again.
    world.setInternalTickCallback(&Impl::PreTick, this, /*isPreTick=*/true);
    world.setInternalTickCallback(&Impl::PostTick, this, /*isPreTick=*/false);
    // Process-wide in Bullet; only objects that ask for it (ours) are affected.
    gContactAddedCallback = &Impl::CombineMaterials;
}

// Takes constraints and bodies out while all members still exist. Members declared after the world
// are destroyed before it, so anything left registered would leave the world holding dangling
// pointers.
PhysicsWorld::Impl::~Impl() {
    for (JointSlot& j : joints)
        if (j.inWorld) world.removeConstraint(j.constraint.get());
    for (BodySlot& b : bodies)
        if (b.live) RemoveFromWorld(b);
}

PhysicsMaterial PhysicsWorld::Impl::MaterialOf(const btCollisionObject* o, int index) {
    // The user pointer leads from the object to the Impl that owns it, which lets the one
    // process-wide callback serve several worlds. An object without that pointer, or without
    // shapes, falls back to its own Bullet friction and restitution.
    const auto* impl = static_cast<const Impl*>(o->getUserPointer());
    if (!impl) return {o->getFriction(), o->getRestitution()};
    const std::uint32_t s = impl->ShapeAt(o, index);
    if (s == kNone) return {o->getFriction(), o->getRestitution()};
    return impl->shapes[s].material;
}

// Per contact point: two touching shapes use the averages of their materials. Bullet's own
// rule multiplies them, which makes any bounciness vanish against a floor of 0.
bool PhysicsWorld::Impl::CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                          const btCollisionObjectWrapper* w1, int, int index1) {
    // The index arguments are compound child numbers, so two shapes of one body can have different
    // surfaces.
    const PhysicsMaterial m0 = MaterialOf(w0->getCollisionObject(), index0);
    const PhysicsMaterial m1 = MaterialOf(w1->getCollisionObject(), index1);
    // Friction 0.6 against 0.2 gives 0.4, and restitution 0.8 against 0 gives 0.4 where a product
    // would give 0.
    cp.m_combinedFriction = 0.5f * (m0.friction + m1.friction);
    cp.m_combinedRestitution = 0.5f * (m0.restitution + m1.restitution);
    return true;
}

// Decides whether a broadphase pair may exist. It uses the body type, layer and slot stored in
// BodySlot, so a change to any of these has no effect on a pair already made until the objects are
// re-added.
bool PhysicsWorld::Impl::PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
    if (o0->getUserPointer() != this || o1->getUserPointer() != this) return false;
    const auto s0 = static_cast<std::uint32_t>(o0->getUserIndex());
    const auto s1 = static_cast<std::uint32_t>(o1->getUserIndex());
    // The solid and the trigger object of one body share a slot and overlap all the time, so they
    // must not form a pair.
    if (s0 == s1) return false;
    const BodySlot& b0 = bodies[s0];
    const BodySlot& b1 = bodies[s1];
    if (!layers.Collides(b0.layer, b1.layer)) return false;
    const bool trigger = o0->getUserIndex2() == kTriggerObject || o1->getUserIndex2() == kTriggerObject;
    // A trigger pair needs one side that is not static: a kinematic trigger meets a static wall,
    // but a static trigger ignores it.
    if (trigger) return b0.type != BodyType::Static || b1.type != BodyType::Static;
    // Solid pairs need a dynamic side, as nothing else can be pushed. Kinematic against static or
    // kinematic is therefore dropped.
    return b0.type == BodyType::Dynamic || b1.type == BodyType::Dynamic;
}

// The common filter for ray and sphere queries. It reads the layer directly, so queries follow
// SetLayer at once, while contacts follow at the next step.
bool PhysicsWorld::Impl::QueryAccepts(const btCollisionObject* o, const QueryFilter& f) const {
    if (o->getUserPointer() != this) return false;
    if (o->getUserIndex2() == kTriggerObject && !f.includeTriggers) return false;
    const auto slot = static_cast<std::uint32_t>(o->getUserIndex());
    const BodySlot& b = bodies[slot];
    // Slot and generation both have to match, so an outdated ignoreBody does not hide the body
    // that now occupies its slot.
    if (f.ignoreBody && f.ignoreBody.index == slot && f.ignoreBody.generation == b.generation) return false;
    // Layer 3 is accepted when bit 3 of the mask is set: (0b1000 >> 3) & 1 is 1.
    return (f.layerMask >> b.layer) & 1u;
}

// --- shapes ----------------------------------------------------------------------------------

PhysicsWorld::Impl::SharedShape* PhysicsWorld::Impl::Acquire(const ShapeDesc& d) {
    // The key is the geometry's exact bytes: equal sizes share one Bullet shape.
    std::string key(1, static_cast<char>(d.type));
    // Appends the raw float bytes, so sizes match when they are bit for bit the same. The leading
    // type byte keeps a box and a one-point hull with the same three floats apart.
    auto put = [&key](float f) { key.append(reinterpret_cast<const char*>(&f), sizeof f); };
    switch (d.type) {
        case ShapeType::Box: put(d.halfExtents.x); put(d.halfExtents.y); put(d.halfExtents.z); break;
        case ShapeType::Sphere: put(d.radius); break;
        case ShapeType::Capsule: put(d.radius); put(d.height); break;
        // Point order is part of the key: the same hull listed in another order gets a shape of
        // its own.
        case ShapeType::ConvexHull:
            for (const Vec3& p : d.points) { put(p.x); put(p.y); put(p.z); }
            break;
    }
    auto it = shapeCache.find(key);
    // A hit adds a reference. Each Acquire must be balanced by one Release, which FreeShapeSlot
    // does.
    if (it != shapeCache.end()) {
        ++it->second->refs;
        return it->second.get();
    }
    auto s = std::make_unique<SharedShape>();
    s->key = key;
    s->refs = 1;
    switch (d.type) {
        case ShapeType::Box: {
            const float smallest = std::min({d.halfExtents.x, d.halfExtents.y, d.halfExtents.z});
            auto box = std::make_unique<btBoxShape>(Bt(d.halfExtents));
            // Half extents of 0.025 m give a margin of 0.005 m; from 0.2 m upwards the cap of 0.04
            // m applies. btBoxShape keeps its outer size when the margin changes, shrinking the
            // inner box instead.
            box->setMargin(std::min(kMaxMargin, 0.2f * smallest));
            s->innerRadius = smallest;
            s->shape = std::move(box);
            break;
        }
        case ShapeType::Sphere:
            s->shape = std::make_unique<btSphereShape>(d.radius);
            s->innerRadius = d.radius;
            break;
        case ShapeType::Capsule:
            // The description's height runs from tip to tip, while Bullet wants the distance
            // between the cap centres: height 1.8 with radius 0.3 becomes 1.2.
            s->shape = std::make_unique<btCapsuleShape>(d.radius, d.height - 2.0f * d.radius);
            s->innerRadius = d.radius;
            break;
        case ShapeType::ConvexHull: {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds update, which would otherwise be repeated for each
            // point; recalcLocalAabb does it once afterwards.
            for (const Vec3& p : d.points) hull->addPoint(Bt(p), false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            btVector3 mn, mx;
            hull->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 half = (mx - mn) * 0.5f;
            const float smallest = std::min({half.x(), half.y(), half.z()});
            hull->setMargin(std::min(kMaxHullMargin, 0.1f * smallest));
            // Gives Bullet the hull's faces and edges, from which it can clip several contact
            // points for two flat faces lying on each other.
            hull->initializePolyhedralFeatures();
            s->innerRadius = smallest;
            s->shape = std::move(hull);
            break;
        }
    }
    // Taken before `s` is moved into the map; the object itself does not move, so the pointer
    // stays good.
    SharedShape* raw = s.get();
    shapeCache.emplace(std::move(key), std::move(s));
    return raw;
}

// Dropping the last reference destroys the Bullet shape, and `s` with it. No collision object or
// compound may still point at it by then.
void PhysicsWorld::Impl::Release(SharedShape* s) {
    if (--s->refs == 0) shapeCache.erase(s->key);
}

// Fills a freed slot if there is one, otherwise grows `shapes`. Growth can move the vector, so
// ShapeSlot pointers and references must not be held across this call.
std::uint32_t PhysicsWorld::Impl::NewShapeSlot(std::uint32_t body, const ShapeDesc& d) {
    std::uint32_t slot;
    if (!freeShapes.empty()) {
        slot = freeShapes.back();
        freeShapes.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(shapes.size());
        shapes.emplace_back();
    }
    ShapeSlot& s = shapes[slot];
    s.live = true;
    s.body = body;
    s.serial = nextShapeSerial++;
    s.trigger = d.trigger;
    s.material = d.material;
    s.userTag = d.userTag;
    const Quat r = d.rotation.normalized();
    // An exact comparison: even a tiny offset sends the shape through a compound, since a bare
    // Bullet shape cannot carry a pose of its own.
    s.centred = d.offset == Vec3{} && r == Quat{};
    s.local = Bt(d.offset, r);
    s.shared = Acquire(d);
    return slot;
}

// The body must already have been rebuilt without this shape, or its objects destroyed, because
// the Bullet shape may be deleted here.
void PhysicsWorld::Impl::FreeShapeSlot(std::uint32_t slot) {
    ShapeSlot& s = shapes[slot];
    Release(s.shared);
    s.shared = nullptr;
    s.live = false;
    s.body = kNone;
    // Generation 0 is skipped on wrap-around, so no slot in use ever has it.
    if (++s.generation == 0) s.generation = 1;
    freeShapes.push_back(slot);
}

// --- bodies ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::BuildShapes(BodySlot& b) {
    // Sorts the shapes into solid and trigger lists in creation order, then gives each Bullet
    // object its shape. The body has to be out of the world at this point, and ApplyType must
    // follow, since it takes inertia, continuous detection and trigger flags from what is built
    // here.
    b.solidChildren.clear();
    b.triggerChildren.clear();
    for (ShapeId id : b.shapes) (shapes[id.index].trigger ? b.triggerChildren : b.solidChildren).push_back(id.index);

    // A single centred shape is used as it is; anything else goes into a compound. The
    // compound's children are in the order of the child lists, which maps Bullet's child
    // indices in contacts and ray hits back to our shapes.
    auto build = [this](const std::vector<std::uint32_t>& children, std::unique_ptr<btCompoundShape>& compound)
        -> btCollisionShape* {
        // `centred` is required because the bare shape sits exactly at the object's origin.
        if (children.size() == 1 && shapes[children[0]].centred) {
            compound.reset();
            return shapes[children[0]].shared->shape.get();
        }
        // From nine children up, the compound keeps a bounding-box tree over them; below that,
        // testing them one after another is enough. An empty list gives an empty compound, so the
        // object has a shape in any case.
        auto c = std::make_unique<btCompoundShape>(/*enableDynamicAabbTree=*/children.size() > 8,
                                                   static_cast<int>(children.size()));
        for (std::uint32_t s : children) c->addChildShape(shapes[s].local, shapes[s].shared->shape.get());
        compound = std::move(c);
        return compound.get();
    };

    std::unique_ptr<btCompoundShape> solid;
    btCollisionShape* solidShape = build(b.solidChildren, solid);
    // The body is switched to the new shape before the old compound is released by the move below,
    // so it never points at a freed one.
    b.rb->setCollisionShape(solidShape);
    b.solidCompound = std::move(solid);

    // Comes after the lists are rebuilt, as the records describe their first entries. It also
    // grows `sides` for a new slot, which ApplyType relies on.
    RefreshSides(static_cast<std::uint32_t>(b.rb->getUserIndex()));
    if (b.triggerChildren.empty()) {
        b.triggerObject.reset();
        b.triggerCompound.reset();
        return;
    }
    // The trigger object is kept across rebuilds and created when the first trigger shape appears.
    // Its user fields mirror those of `rb` except for the kind.
    if (!b.triggerObject) {
        b.triggerObject = std::make_unique<btCollisionObject>();
        b.triggerObject->setUserPointer(this);
        b.triggerObject->setUserIndex(b.rb->getUserIndex());
        b.triggerObject->setUserIndex2(kTriggerObject);
    }
    std::unique_ptr<btCompoundShape> trig;
    btCollisionShape* trigShape = build(b.triggerChildren, trig);
    b.triggerObject->setCollisionShape(trigShape);
    b.triggerCompound = std::move(trig);
    // Bullet does not move this object along with the body, so it starts from the body's current
    // pose and SyncTrigger keeps it there.
    b.triggerObject->setWorldTransform(b.rb->getWorldTransform());
}

// Pushes type, mass, locks, gravity, surface and trigger flags into the Bullet objects. It expects
// the shapes from BuildShapes to be in place and runs while the body is out of the world, because
// Bullet sorts bodies into static and moving when they are added.
void PhysicsWorld::Impl::ApplyType(BodySlot& b) {
    btRigidBody& rb = *b.rb;
    if (b.type != BodyType::Kinematic) b.hasTarget = false;
    // Both type flags are cleared first so that none is left over from the previous type. The
    // material flag is what makes Bullet call CombineMaterials for this body's contacts.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.type == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        if (!b.solidChildren.empty()) {
            rb.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        } else {
            // No solid shape: turn like a 1 m ball rather than not at all.
            const float i = 0.4f * b.mass * 0.25f;
            // A solid ball has 2/5·m·r², which with r = 0.5 is 0.1·m: 1 kg·m² for a 10 kg body.
            inertia.setValue(i, i, i);
        }
        rb.setLinearFactor(FreeAxes(b.freezePosition));
        // setMassProps sets or clears Bullet's static flag according to the mass, so the flags
        // worked out above are written after it.
        rb.setMassProps(b.mass, inertia);
        rb.setCollisionFlags(flags);
        // A body that was kinematic is in DISABLE_DEACTIVATION, a state the ordinary setter
        // refuses to leave; hence the forced call.
        rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    } else {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | (b.type == BodyType::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                                    : btCollisionObject::CF_STATIC_OBJECT));
        // A kinematic body never sleeps, so Bullet goes on updating its velocity and testing its
        // contacts each step. A static one counts as asleep.
        rb.forceActivationState(b.type == BodyType::Kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        // Bullet derives a kinematic body's velocity from the gap between its interpolation and
        // world transforms. Closing that gap keeps the type change from looking like motion.
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        const auto slot = static_cast<std::uint32_t>(rb.getUserIndex());
        // PreTick writes velocities for moving bodies alone, so a body that has just become static
        // would otherwise keep reporting its last speed in contact events.
        sides[2 * slot].velocity = sides[2 * slot + 1].velocity = {};
    }
    ApplyFreezeRotation(b);
    rb.updateInertiaTensor();
    // Gravity per body: the world's own would overwrite it whenever the body is re-added.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet holds a body's gravity as a force, mass times acceleration, so this comes after the
    // mass has been set.
    rb.setGravity(b.useGravity ? Bt(gravity) : btVector3(0, 0, 0));
    // Drag is ours (PreTick), not Bullet's damping, whose (1 - d)^dt form cannot express
    // 1 / (1 + drag·dt) for large drags in single precision.
    rb.setDamping(0, 0);
    if (!b.solidChildren.empty()) {
        // One value for the whole body, taken from the first solid child. Contacts use the
        // per-shape materials from CombineMaterials instead.
        const PhysicsMaterial& m = shapes[b.solidChildren[0]].material;
        rb.setFriction(m.friction);
        rb.setRestitution(m.restitution);
    }
    ApplyCcd(b);

    if (b.triggerObject) {
        // The trigger object reports overlaps but pushes nothing. On a moving body it stays
        // active, because Bullet skips pairs in which both sides are inactive and would stop
        // testing it against a body that sleeps inside it.
        btCollisionObject& t = *b.triggerObject;
        t.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                            (b.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                        : btCollisionObject::CF_KINEMATIC_OBJECT));
        t.forceActivationState(b.type == BodyType::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }
}

// Called from ApplyType and when the lock changes at run time. It sets the factor, removes spin
// about axes that are now frozen, and chooses whether Bullet adds its gyroscopic term.
void PhysicsWorld::Impl::ApplyFreezeRotation(BodySlot& b) {
    btRigidBody& rb = *b.rb;
    const btVector3 free = FreeAxes(b.freezeRotation);
    rb.setAngularFactor(free);
    // The factor filters later impulses but not the present velocity, so spin about a frozen axis
    // has to be removed by hand.
    rb.setAngularVelocity(rb.getAngularVelocity() * free);
    // Bullet's gyroscopic term is added unfiltered by the angular factor: a body that may not
    // turn about some axis goes without it.
    int flags = rb.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    if (b.freezeRotation == 0) flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    rb.setFlags(flags);
}

// Derives the sweep settings from the thinnest solid child, since that is the part that would pass
// through a wall first. Has to run again when the children, the type or the flag change.
void PhysicsWorld::Impl::ApplyCcd(BodySlot& b) {
    float r = 0;
    if (b.continuous && b.type == BodyType::Dynamic) {
        // A start value larger than any real radius, replaced by the first child; a body without
        // children falls back to 0.
        r = 1e30f;
        for (std::uint32_t s : b.solidChildren) r = std::min(r, shapes[s].shared->innerRadius);
        if (b.solidChildren.empty()) r = 0;
    }
    // Smallest radius 0.1 m gives a threshold of 0.05 m of travel per step and a swept sphere of
    // 0.08 m. A threshold of 0 switches the sweep off in Bullet, which is how the other bodies opt
    // out.
    b.rb->setCcdMotionThreshold(kCcdThresholdFraction * r);
    b.rb->setCcdSweptSphereRadius(kCcdSweptFraction * r);
}

void PhysicsWorld::Impl::AddToWorld(std::uint32_t slot) {
    BodySlot& b = bodies[slot];
    // A static body with nothing solid has nothing to collide; its pose lives in rb anyway.
    if (!(b.type == BodyType::Static && b.solidChildren.empty())) {
        // Group and mask let everything through; PairFilter does the layer test.
        world.addRigidBody(b.rb.get(), -1, -1);
        // Recorded so that RemoveFromWorld and the bounds updates know whether Bullet has the
        // body.
        b.rbInWorld = true;
    }
    if (b.triggerObject) {
        world.addCollisionObject(b.triggerObject.get(), -1, -1);
        b.triggerInWorld = true;
    }
    for (std::uint32_t j : b.joints) {
        JointSlot& js = joints[j];
        // The joint may already be in the world when this body is new to it but its partner was
        // never taken out, or when the partner has put it back.
        if (!js.inWorld) {
            // Linked bodies do not collide with each other, so parts that overlap at the joint are
            // not pushed apart.
            world.addConstraint(js.constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/true);
            js.inWorld = true;
        }
    }
}

// Undoes AddToWorld in reverse: constraints first, as they refer to the bodies, then the trigger
// object, then the solid one. The objects and joints themselves are kept and can be added again.
void PhysicsWorld::Impl::RemoveFromWorld(BodySlot& b) {
    for (std::uint32_t j : b.joints) {
        JointSlot& js = joints[j];
        if (js.inWorld) {
            world.removeConstraint(js.constraint.get());
            js.inWorld = false;
        }
    }
    if (b.triggerInWorld) {
        world.removeCollisionObject(b.triggerObject.get());
        b.triggerInWorld = false;
    }
    if (b.rbInWorld) {
        world.removeRigidBody(b.rb.get());
        b.rbInWorld = false;
    }
}

// The one path for changes to a body's shape list or type. The order matters: WakeTouching reads
// manifolds that removal throws away, ApplyType needs the new shapes, and Bullet classifies the
// body when it is added.
void PhysicsWorld::Impl::Rebuild(std::uint32_t slot) {
    BodySlot& b = bodies[slot];
    WakeTouching(slot);
    RemoveFromWorld(b);
    BuildShapes(b);
    ApplyType(b);
    AddToWorld(slot);
}

// Wakes the dynamic bodies in contact with this one. A sleeping body resting on something that is
// removed or reshaped would otherwise hang in the air, since Bullet does not test it while it
// sleeps.
void PhysicsWorld::Impl::WakeTouching(std::uint32_t slot) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while the bounds overlap, so one without points means near but
        // not touching.
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const btCollisionObject* other = nullptr;
        if (static_cast<std::uint32_t>(o0->getUserIndex()) == slot) other = o1;
        else if (static_cast<std::uint32_t>(o1->getUserIndex()) == slot) other = o0;
        // Trigger objects neither hold anything up nor rest on anything, so a body reached through
        // its trigger is left asleep.
        if (!other || other->getUserIndex2() != kSolidObject) continue;
        BodySlot& ob = bodies[static_cast<std::uint32_t>(other->getUserIndex())];
        if (ob.type == BodyType::Dynamic) ob.rb->activate(true);
    }
}

// Copies the pose only. Callers follow up with updateSingleAabb when the trigger is in the world,
// or the broadphase would keep looking at the old place.
void PhysicsWorld::Impl::SyncTrigger(BodySlot& b) {
    if (b.triggerObject) b.triggerObject->setWorldTransform(b.rb->getWorldTransform());
}

// Rewrites the two prepared contact records of a body, solid at 2·slot and trigger at 2·slot + 1.
// Needed whenever the id, user tag or child lists change. The velocity is left alone, as PreTick
// and ApplyType own it.
void PhysicsWorld::Impl::RefreshSides(std::uint32_t slot) {
    if (sides.size() < 2 * bodies.size()) {
        sides.resize(2 * bodies.size());
        multiShape.resize(2 * bodies.size());
    }
    const BodySlot& b = bodies[slot];
    for (int kind : {kSolidObject, kTriggerObject}) {
        const auto& list = kind == kTriggerObject ? b.triggerChildren : b.solidChildren;
        ContactTracker::Side& side = sides[2 * slot + kind];
        side.body = IdOf(slot);
        side.bodyTag = b.userTag;
        side.bodySerial = b.serial;
        // Without children the record gets a null shape id and zeros, so nothing from an earlier
        // occupant of the slot remains.
        side.shape = list.empty() ? ShapeId{} : ShapeIdOf(list[0]);
        side.shapeTag = list.empty() ? 0 : shapes[list[0]].userTag;
        side.shapeSerial = list.empty() ? 0 : shapes[list[0]].serial;
        multiShape[2 * slot + kind] = list.size() > 1;
    }
}

void PhysicsWorld::Impl::SetMoving(std::uint32_t slot, bool on) {
    // O(1) either way: a burst of new bodies must not scan every moving body for each one.
    BodySlot& b = bodies[slot];
    // `movingIndex` doubles as the membership test, so adding a listed body or removing an
    // unlisted one does nothing.
    if (on && b.movingIndex == kNone) {
        b.movingIndex = static_cast<std::uint32_t>(moving.size());
        moving.push_back(slot);
    } else if (!on && b.movingIndex != kNone) {
        // Removing slot 4 from {4, 7, 9} gives {9, 7}, and body 9 is told its new index 0. If the
        // removed body is itself the last entry it is written onto itself, which works because its
        // own index is cleared last.
        const std::uint32_t last = moving.back();
        moving[b.movingIndex] = last;
        bodies[last].movingIndex = b.movingIndex;
        moving.pop_back();
        b.movingIndex = kNone;
    }
}

// Takes the constraint out of the world, unlinks the joint from both bodies and frees the slot.
// Both bodies must still exist, since the world touches them while removing the constraint.
void PhysicsWorld::Impl::DestroyJointSlot(std::uint32_t slot) {
    JointSlot& j = joints[slot];
    if (j.inWorld) world.removeConstraint(j.constraint.get());
    for (std::uint32_t bs : {j.a, j.b}) {
        if (bs == kNone) continue;
        auto& list = bodies[bs].joints;
        // Without this a body would try to re-add a destroyed joint at its next rebuild.
        list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    }
    j.constraint.reset();
    j.inWorld = false;
    j.live = false;
    j.a = j.b = kNone;
    if (++j.generation == 0) j.generation = 1;
    freeJoints.push_back(slot);
}

void PhysicsWorld::Impl::ApplyPendingRefilters() {
    // Bullet filters a pair once, when it is created: re-adding the objects makes it look again.
    if (refilterAll) {
        // The individual entries are dropped because the full list about to be built includes
        // them.
        pendingRefilter.clear();
        for (std::uint32_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live) pendingRefilter.push_back(i);
        refilterAll = false;
    }
    // Works on slot numbers, not ids. A slot destroyed since it was queued is skipped, and one
    // that was reused or queued twice is merely re-added once more.
    for (std::uint32_t slot : pendingRefilter) {
        BodySlot& b = bodies[slot];
        if (!b.live) continue;
        WakeTouching(slot);
        // Re-adding throws away the body's existing contacts, including those with layers that did
        // not change, which is why sleeping neighbours are woken first.
        RemoveFromWorld(b);
        AddToWorld(slot);
        if (b.type == BodyType::Dynamic) b.rb->activate(true);
    }
    pendingRefilter.clear();
}

// --- step ------------------------------------------------------------------------------------

void PhysicsWorld::Impl::PreTick(btDynamicsWorld* w, btScalar dt) {
    // Runs inside Bullet's step, after kinematic velocities are known and gravity is added to
    // the force accumulators, before velocities are integrated and collisions detected.
    auto* self = static_cast<Impl*>(w->getWorldUserInfo());
    // Bodies are reached through `moving`, so static ones cost nothing here. The callback must not
    // add or remove bodies, as that would change the list under the loop.
    for (std::uint32_t slot : self->moving) {
        BodySlot& b = self->bodies[slot];
        btRigidBody& rb = *b.rb;
        if (b.type == BodyType::Kinematic) {
            // A kinematic body stays at its start pose while contacts and joints are solved
            // and moves with the velocity that reaches the target (PostTick puts it there).
            // Bullet's own way, already at the target with that velocity, would let what it
            // pushes or carries run one step ahead of it.
            if (b.hasTarget) {
                // The velocity is the pose difference over dt: a target 0.1 m away with dt 0.02 s
                // gives 5 m/s.
                btVector3 v, av;
                btTransformUtil::calculateVelocity(rb.getWorldTransform(), b.target, dt, v, av);
                rb.setLinearVelocity(v);
                rb.setAngularVelocity(av);
            }
            // Both records get the speed, since either the solid or the trigger object may take
            // part in a contact. Stored before the solver runs, it is the approach speed and not
            // the speed after the bounce.
            self->sides[2 * slot].velocity = self->sides[2 * slot + 1].velocity = Ours(rb.getLinearVelocity());
            continue;
        }
        self->sides[2 * slot].velocity = self->sides[2 * slot + 1].velocity = Ours(rb.getLinearVelocity());
        // Sleeping bodies have had their record written but take no drag.
        if (!rb.isActive()) continue;
        // Bullet will add a·dt (forces, gravity) to v; choose v so that the sum comes out as
        // (v + a·dt) / (1 + drag·dt).
        if (b.linearDrag > 0) {
            // Traced in one axis: v = 10, a·dt = -1, drag 2 and dt 0.1 give k = 1/1.2. The
            // velocity is set to 9/1.2 + 1 = 8.5, Bullet adds -1, and 7.5 remains, which is 9/1.2.
            const btVector3 adt = rb.getTotalForce() * rb.getInvMass() * dt;  // as the solver forms it
            const btScalar k = 1.0f / (1.0f + b.linearDrag * dt);
            rb.setLinearVelocity((rb.getLinearVelocity() + adt) * k - adt);
        }
        // Same for turning. The torque's share Bullet adds is not filtered by the angular
        // factor (the world inverse inertia mixes axes), so the frozen axes are cleared here
        // from the sum as well.
        if (b.angularDrag > 0 || b.freezeRotation != 0) {
            // With no drag k is 1, and the lines below then do nothing but clear the frozen axes.
            const btScalar k = 1.0f / (1.0f + b.angularDrag * dt);
            const btVector3& torque = rb.getTotalTorque();
            // Without torque the term to be compensated is zero, so the product with the inverse
            // inertia tensor can be left out.
            if (torque.isZero()) {
                rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor() * k);
            } else {
                // The torque is multiplied the way the solver does it so that the two terms cancel
                // as closely as rounding allows.
                const btVector3 adt = torque * rb.getInvInertiaTensorWorld() * dt;  // as the solver forms it
                rb.setAngularVelocity((rb.getAngularVelocity() + adt) * rb.getAngularFactor() * k - adt);
            }
        }
    }
}

void PhysicsWorld::Impl::PostTick(btDynamicsWorld* w, btScalar) {
    auto* self = static_cast<Impl*>(w->getWorldUserInfo());
    // Runs after Bullet has moved the dynamic bodies. It lists those that may have moved, puts
    // kinematic bodies at their targets and brings trigger objects along.
    for (std::uint32_t slot : self->moving) {
        BodySlot& b = self->bodies[slot];
        if (b.type == BodyType::Dynamic) {
            // Awake now, or put to sleep by this step (its last move is in this step too).
            const bool awake = b.rb->getActivationState() != ISLAND_SLEEPING;
            if (awake || b.wasAwake) {
                self->moved.push_back(self->IdOf(slot));
                b.movedStep = self->steps;
            }
            b.wasAwake = awake;
        }
        if (b.hasTarget) {
            // Setting the interpolation transform as well makes Bullet measure zero motion at the
            // next step, so a kinematic body that is given no new target then stands still.
            b.rb->setWorldTransform(b.target);
            b.rb->setInterpolationWorldTransform(b.target);
            b.rb->updateInertiaTensor();
            // A target is good for one step; MoveKinematic has to be called again before each step
            // to keep a body moving.
            b.hasTarget = false;
            // Queries after the step must find it where it now is. (A dynamic body's bounds
            // already cover its whole motion of the step.)
            if (b.rbInWorld) w->updateSingleAabb(b.rb.get());
        }
        // This happens after detection, so a trigger is tested during a step at the pose its body
        // had when the step began.
        self->SyncTrigger(b);
        if (b.triggerInWorld) w->updateSingleAabb(b.triggerObject.get());
    }
}

// Feeds the tracker one Open per shape pair, followed by that pair's points, between Begin and
// Finish. It reads manifolds left by the last step, so it must run before anything removes bodies
// from the world.
void PhysicsWorld::Impl::CollectContacts() {
    tracker.Begin();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // The object's kind is the low bit of the index: body slot 3 uses entry 6 for its solid
        // object and 7 for its trigger.
        const std::size_t k0 = 2 * static_cast<std::size_t>(o0->getUserIndex()) + o0->getUserIndex2();
        const std::size_t k1 = 2 * static_cast<std::size_t>(o1->getUserIndex()) + o1->getUserIndex2();
        const bool trigger = o0->getUserIndex2() == kTriggerObject || o1->getUserIndex2() == kTriggerObject;
        auto addPoint = [this](const btManifoldPoint& pt) {
            tracker.AddPoint({Ours(pt.getPositionWorldOnA()), Ours(pt.getPositionWorldOnB()), Ours(pt.m_normalWorldOnB),
                              pt.getDistance()});
        };

        if (!multiShape[k0] && !multiShape[k1]) {
            // One shape on each side: one pair for the whole manifold.
            bool open = false;
            for (int p = 0; p < points; ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                // Bullet also keeps points for surfaces that are still some way apart. The pair is
                // opened at the first point close enough, so a manifold with distant points alone
                // reports nothing.
                if (pt.getDistance() >= kContactOffset) continue;
                if (!open) {
                    tracker.Open(sides[k0], sides[k1], trigger);
                    open = true;
                }
                addPoint(pt);
            }
            continue;
        }

        // A compound on either side: each point names its child.
        auto side = [this](std::size_t k, std::uint32_t shapeSlot) {
            // Starts from the prepared record for the body fields and velocity, and replaces the
            // shape fields with those of the child that was touched.
            ContactTracker::Side out = sides[k];
            const ShapeSlot& s = shapes[shapeSlot];
            out.shape = ShapeIdOf(shapeSlot);
            out.shapeTag = s.userTag;
            out.shapeSerial = s.serial;
            return out;
        };
        // The child pair that is open in the tracker now. Starting from kNone makes the first
        // accepted point open one.
        std::uint32_t open0 = kNone, open1 = kNone;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() >= kContactOffset) continue;
            const std::uint32_t s0 = ShapeAt(o0, pt.m_index0);
            const std::uint32_t s1 = ShapeAt(o1, pt.m_index1);
            if (s0 == kNone || s1 == kNone) continue;
            // Consecutive points of the same two children share one Open. If the points alternate
            // between pairs, the same pair is opened again within the manifold.
            if (s0 != open0 || s1 != open1) {
                tracker.Open(side(k0, s0), side(k1, s1), trigger);
                open0 = s0;
                open1 = s1;
            }
            addPoint(pt);
        }
    }
    tracker.Finish();
}

// --- PhysicsWorld ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here and not in the header because destroying the unique_ptr needs the complete Impl
// type.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(Bt(g));
    // Bodies carry their own gravity and opt out of the world's, so each one has to be updated.
    // They are woken because a sleeping body would not notice that down has changed.
    for (Impl::BodySlot& b : impl_->bodies) {
        if (!b.live || b.type != BodyType::Dynamic || !b.useGravity) continue;
        b.rb->setGravity(Bt(g));
        b.rb->activate();
    }
}
Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetLayerMatrix(const LayerMatrix& m) {
    // Setting an equal matrix returns early, sparing a re-add of all bodies at the next step.
    if (m == impl_->layers) return;
    impl_->layers = m;
    impl_->refilterAll = true;
}
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    // Goes through SetLayerMatrix on a copy so that the comparison and the refilter flag apply
    // here too. Any number of calls before a step cost one refilter.
    LayerMatrix m = impl_->layers;
    m.Set(a, b, collide);
    SetLayerMatrix(m);
}
const LayerMatrix& PhysicsWorld::Layers() const { return impl_->layers; }

// Advances the world by exactly dt. A dt that is zero, negative, infinite or NaN (which fails the
// first comparison) runs nothing: Events is then empty, while queued layer changes and the list of
// moved bodies stay as they were.
void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    w.eventsValid = false;
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    w.ApplyPendingRefilters();
    // Cleared and numbered before stepping, because PostTick fills the list and stamps bodies with
    // the new step number.
    w.moved.clear();
    ++w.steps;
    // maxSubSteps 0: Bullet runs exactly one step of dt, with no accumulator and no interpolation.
    w.world.stepSimulation(dt, 0, dt);
    w.CollectContacts();
    w.eventsValid = true;
}

// The span looks into a vector that Step clears and ApplyPositionCorrection may grow, so it should
// be read before either is called again.
std::span<const BodyId> PhysicsWorld::MovedBodies() const { return impl_->moved; }

std::span<const ContactEvent> PhysicsWorld::Events() const {
    return impl_->eventsValid ? impl_->tracker.Events() : std::span<const ContactEvent>();
}

// Returns a null id when validation reports anything. Otherwise it takes a slot, copies the
// settings, creates the rigid body and its shapes, and follows the same order as Rebuild:
// BuildShapes, ApplyType, AddToWorld.
BodyId PhysicsWorld::CreateBody(const BodyDesc& d) {
    if (!ValidateBodyDesc(d).empty()) return {};
    Impl& w = *impl_;
    std::uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    // Taken after a possible emplace_back. Nothing below adds to `bodies`, so the reference holds
    // to the end of the method.
    Impl::BodySlot& b = w.bodies[slot];
    b.live = true;
    b.serial = w.nextBodySerial++;
    b.type = d.type;
    b.mass = d.mass;
    b.linearDrag = d.linearDrag;
    b.angularDrag = d.angularDrag;
    b.useGravity = d.useGravity;
    b.freezePosition = d.freezePosition & Axes::All;
    b.freezeRotation = d.freezeRotation & Axes::All;
    b.continuous = d.continuous;
    b.layer = d.layer;
    b.userTag = d.userTag;
    // A reused slot still has fields of its last occupant, so the run-time state is reset along
    // with the settings.
    b.hasTarget = false;
    b.wasAwake = false;
    b.movedStep = 0;
    b.shapes.clear();
    b.joints.clear();

    // No motion state and no shape yet: the pose comes from m_startWorldTransform, the shape from
    // BuildShapes, and the inertia from ApplyType.
    btRigidBody::btRigidBodyConstructionInfo info(d.type == BodyType::Dynamic ? d.mass : 0.0f, nullptr, nullptr);
    info.m_startWorldTransform = Bt(d.position, d.rotation);
    b.rb = std::make_unique<btRigidBody>(info);
    // These three fields are how filters, callbacks and queries get from a Bullet object back to
    // its slot. BuildShapes also reads the slot from `rb`, so they are set before it runs.
    b.rb->setUserPointer(impl_.get());
    b.rb->setUserIndex(static_cast<int>(slot));
    b.rb->setUserIndex2(kSolidObject);

    for (const ShapeDesc& s : d.shapes) {
        const std::uint32_t ss = w.NewShapeSlot(slot, s);
        b.shapes.push_back(w.ShapeIdOf(ss));
    }
    w.BuildShapes(b);
    w.ApplyType(b);
    w.AddToWorld(slot);
    // Static bodies stay off the list, so the tick callbacks never visit them.
    if (b.type != BodyType::Static) w.SetMoving(slot, true);
    ++w.liveBodies;
    return w.IdOf(slot);
}

// Destroys the body with its joints and shapes and frees the slot; a stale id does nothing.
// Neighbours are woken while the contacts still exist, and the joints go while both of their
// bodies are still there.
void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *impl_;
    Impl::BodySlot* b = w.Body(id);
    if (!b) return;
    w.WakeTouching(id.index);
    while (!b->joints.empty()) w.DestroyJointSlot(b->joints.back());
    w.RemoveFromWorld(*b);
    w.SetMoving(id.index, false);
    // The objects go before the shapes they point to.
    b->rb.reset();
    b->triggerObject.reset();
    b->solidCompound.reset();
    b->triggerCompound.reset();
    // Returns the geometry references; a shape also used by other bodies stays in the cache.
    for (ShapeId s : b->shapes) w.FreeShapeSlot(s.index);
    b->shapes.clear();
    b->solidChildren.clear();
    b->triggerChildren.clear();
    b->live = false;
    // From here on the ids handed out for this body no longer resolve.
    if (++b->generation == 0) b->generation = 1;
    w.freeBodies.push_back(id.index);
    --w.liveBodies;
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->Body(id) != nullptr; }
std::size_t PhysicsWorld::BodyCount() const { return impl_->liveBodies; }

// Both checks come before a slot is taken, so a stale body or an invalid shape changes nothing and
// returns a null id. The rebuild also refreshes inertia, bounds and contacts.
ShapeId PhysicsWorld::AddShape(BodyId id, const ShapeDesc& d) {
    Impl& w = *impl_;
    if (!w.Body(id) || !ValidateShapeDesc(d).empty()) return {};
    const std::uint32_t ss = w.NewShapeSlot(id.index, d);
    const ShapeId sid = w.ShapeIdOf(ss);
    w.bodies[id.index].shapes.push_back(sid);
    w.Rebuild(id.index);
    return sid;
}

void PhysicsWorld::RemoveShape(ShapeId id) {
    Impl& w = *impl_;
    Impl::ShapeSlot* s = w.Shape(id);
    if (!s) return;
    const std::uint32_t bodySlot = s->body;
    // Taking the id off the list first makes the rebuild leave the shape out; the slot itself is
    // still live while that runs.
    auto& list = w.bodies[bodySlot].shapes;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    // Rebuild first: the old compound still points at the shape being released.
    w.Rebuild(bodySlot);
    w.FreeShapeSlot(id.index);
}

bool PhysicsWorld::IsValid(ShapeId id) const { return impl_->Shape(id) != nullptr; }
BodyId PhysicsWorld::ShapeBody(ShapeId id) const {
    const Impl::ShapeSlot* s = impl_->Shape(id);
    return s ? impl_->IdOf(s->body) : BodyId{};
}
std::uint64_t PhysicsWorld::ShapeUserTag(ShapeId id) const {
    const Impl::ShapeSlot* s = impl_->Shape(id);
    return s ? s->userTag : 0;
}
bool PhysicsWorld::IsTrigger(ShapeId id) const {
    const Impl::ShapeSlot* s = impl_->Shape(id);
    return s && s->trigger;
}
// Moves a shape within its body. While the body keeps a compound the child is moved in place; a
// change between a bare shape and a compound needs a rebuild, because the Bullet object's shape
// pointer changes.
void PhysicsWorld::SetShapePose(ShapeId id, Vec3 offset, Quat rotation) {
    Impl& w = *impl_;
    Impl::ShapeSlot* s = w.Shape(id);
    if (!s) return;
    const Quat r = rotation.normalized();
    s->local = Bt(offset, r);
    s->centred = offset == Vec3{} && r == Quat{};
    Impl::BodySlot& b = w.bodies[s->body];
    const auto& list = s->trigger ? b.triggerChildren : b.solidChildren;
    btCompoundShape* compound = s->trigger ? b.triggerCompound.get() : b.solidCompound.get();
    // Moving the single child of a compound back to the origin makes this false: the body goes
    // back to using the bare shape.
    const bool staysCompound = compound && !(list.size() == 1 && s->centred);
    if (!staysCompound) {
        w.Rebuild(s->body);
        return;
    }
    // Still a compound: move the child in place, which keeps the body's contacts.
    const auto child = std::find(list.begin(), list.end(), id.index) - list.begin();
    compound->updateChildTransform(static_cast<int>(child), s->local, /*shouldRecalculateLocalAabb=*/true);
    // The mass distribution has changed with the child's place, so the inertia is worked out
    // again. Trigger shapes carry no mass and skip this.
    if (!s->trigger && b.type == BodyType::Dynamic) {
        btVector3 inertia;
        compound->calculateLocalInertia(b.mass, inertia);
        b.rb->setMassProps(b.mass, inertia);
        b.rb->updateInertiaTensor();
        b.rb->setGravity(b.useGravity ? Bt(w.gravity) : btVector3(0, 0, 0));
    }
    // A sleeping or static body's bounds are not refreshed by the step, so both objects are
    // updated here for queries and new pairs.
    if (b.rbInWorld) w.world.updateSingleAabb(b.rb.get());
    if (b.triggerInWorld) w.world.updateSingleAabb(b.triggerObject.get());
    if (b.type == BodyType::Dynamic) b.rb->activate(true);
}

// Ignores a negative or non-finite friction and a restitution outside 0 to 1. No rebuild is
// needed, as CombineMaterials reads the material from the slot.
void PhysicsWorld::SetShapeMaterial(ShapeId id, const PhysicsMaterial& m) {
    Impl::ShapeSlot* s = impl_->Shape(id);
    if (!s || !std::isfinite(m.friction) || m.friction < 0.0f || !std::isfinite(m.restitution) ||
        m.restitution < 0.0f || m.restitution > 1.0f)
        return;
    s->material = m;
}

PhysicsMaterial PhysicsWorld::ShapeMaterial(ShapeId id) const {
    const Impl::ShapeSlot* s = impl_->Shape(id);
    return s ? s->material : PhysicsMaterial{};
}

// The shape moves to the body's other Bullet object, which changes both child lists and the
// inertia, so the whole body is rebuilt.
void PhysicsWorld::SetShapeTrigger(ShapeId id, bool trigger) {
    Impl::ShapeSlot* s = impl_->Shape(id);
    if (!s || s->trigger == trigger) return;
    s->trigger = trigger;
    impl_->Rebuild(s->body);
}

// The span looks into the body's own list. Adding or removing a shape, or destroying the body,
// invalidates it.
std::span<const ShapeId> PhysicsWorld::Shapes(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? std::span<const ShapeId>(b->shapes) : std::span<const ShapeId>();
}
// Counts distinct geometries, not shapes: ten equal crates count as one.
std::size_t PhysicsWorld::SharedShapeCount() const { return impl_->shapeCache.size(); }

BodyType PhysicsWorld::Type(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->type : BodyType::Static;
}
void PhysicsWorld::SetType(BodyId id, BodyType type) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b || b->type == type) return;
    b->type = type;
    // Switching between dynamic and kinematic leaves the body where it is in `moving`, since
    // SetMoving ignores a body already listed.
    impl_->SetMoving(id.index, type != BodyType::Static);
    impl_->Rebuild(id.index);
}

float PhysicsWorld::Mass(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->mass : 0.0f;
}
// Rejects zero, negative, infinite and NaN masses. For a static or kinematic body the value is
// just stored, and ApplyType uses it if the body becomes dynamic.
void PhysicsWorld::SetMass(BodyId id, float kg) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b || !(kg > 0.0f) || !std::isfinite(kg)) return;
    b->mass = kg;
    if (b->type != BodyType::Dynamic) return;
    btVector3 inertia(0, 0, 0);
    if (!b->solidChildren.empty()) b->rb->getCollisionShape()->calculateLocalInertia(kg, inertia);
    else inertia.setValue(0.1f * kg, 0.1f * kg, 0.1f * kg);
    b->rb->setMassProps(kg, inertia);
    b->rb->updateInertiaTensor();
    // Set again after the mass, because the force Bullet applies for gravity is mass times
    // acceleration.
    b->rb->setGravity(b->useGravity ? Bt(impl_->gravity) : btVector3(0, 0, 0));
}

float PhysicsWorld::LinearDrag(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->linearDrag : 0.0f;
}
void PhysicsWorld::SetLinearDrag(BodyId id, float d) {
    Impl::BodySlot* b = impl_->Body(id);
    if (b && d >= 0.0f && std::isfinite(d)) b->linearDrag = d;
}
float PhysicsWorld::AngularDrag(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->angularDrag : 0.0f;
}
void PhysicsWorld::SetAngularDrag(BodyId id, float d) {
    Impl::BodySlot* b = impl_->Body(id);
    if (b && d >= 0.0f && std::isfinite(d)) b->angularDrag = d;
}

bool PhysicsWorld::UseGravity(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b && b->useGravity;
}
void PhysicsWorld::SetUseGravity(BodyId id, bool on) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    b->useGravity = on;
    b->rb->setGravity(on ? Bt(impl_->gravity) : btVector3(0, 0, 0));
    // Woken so that a resting body starts to fall, or to float, at once.
    if (b->type == BodyType::Dynamic) b->rb->activate();
}

std::uint8_t PhysicsWorld::FreezePosition(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->freezePosition : 0;
}
void PhysicsWorld::SetFreezePosition(BodyId id, std::uint8_t axes) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    // Bits outside the three axes are dropped, so the getter returns what is really applied.
    b->freezePosition = axes & Axes::All;
    const btVector3 free = FreeAxes(b->freezePosition);
    b->rb->setLinearFactor(free);
    // The factor only filters forces and impulses; a velocity already there would carry on.
    b->rb->setLinearVelocity(b->rb->getLinearVelocity() * free);
}
std::uint8_t PhysicsWorld::FreezeRotation(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->freezeRotation : 0;
}
void PhysicsWorld::SetFreezeRotation(BodyId id, std::uint8_t axes) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    b->freezeRotation = axes & Axes::All;
    impl_->ApplyFreezeRotation(*b);
}

bool PhysicsWorld::Continuous(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b && b->continuous;
}
void PhysicsWorld::SetContinuous(BodyId id, bool on) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    b->continuous = on;
    impl_->ApplyCcd(*b);
}

int PhysicsWorld::Layer(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->layer : 0;
}
// Ignores layers outside the matrix and a change to the same layer. Queueing the work lets several
// changes before a step be handled together, without taking the body out of the world here.
void PhysicsWorld::SetLayer(BodyId id, int layer) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b || layer < 0 || layer >= LayerMatrix::kLayers || b->layer == layer) return;
    b->layer = layer;
    impl_->pendingRefilter.push_back(id.index);
}

std::uint64_t PhysicsWorld::UserTag(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? b->userTag : 0;
}
void PhysicsWorld::SetUserTag(BodyId id, std::uint64_t tag) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    b->userTag = tag;
    // Contact events take the tag from the prepared records, which would otherwise keep the old
    // one until the next rebuild.
    impl_->RefreshSides(id.index);
}

// The pose at the end of the last step or as last set. A pending MoveKinematic target does not
// show here until a step has run.
Vec3 PhysicsWorld::Position(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? Ours(b->rb->getWorldTransform().getOrigin()) : Vec3{};
}
Quat PhysicsWorld::Rotation(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? Ours(b->rb->getWorldTransform().getRotation()) : Quat{};
}

// Teleports the body. Both transforms are set, so Bullet sees no motion between them and a
// kinematic body gains no velocity from the jump. A dynamic body keeps its velocity and is woken.
void PhysicsWorld::SetPose(BodyId id, Vec3 position, Quat rotation) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    const btTransform t = Bt(position, rotation);
    btRigidBody& rb = *b->rb;
    // A target asked for earlier would pull the body away from its new pose at the next step.
    b->hasTarget = false;
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.updateInertiaTensor();
    impl_->SyncTrigger(*b);
    if (b->rbInWorld) impl_->world.updateSingleAabb(&rb);
    if (b->triggerInWorld) impl_->world.updateSingleAabb(b->triggerObject.get());
    if (b->type == BodyType::Dynamic) rb.activate(true);
}

// Stores the pose to reach by the end of the next step, so the body pushes and carries others with
// the matching velocity. Of several calls before a step the last one counts. Bodies of other types
// are teleported instead.
void PhysicsWorld::MoveKinematic(BodyId id, Vec3 position, Quat rotation) {
    Impl::BodySlot* b = impl_->Body(id);
    if (!b) return;
    if (b->type != BodyType::Kinematic) {
        SetPose(id, position, rotation);
        return;
    }
    b->target = Bt(position, rotation);
    b->hasTarget = true;
}

// Takes a point from body space to world space; for a stale id the point comes back unchanged.
Vec3 PhysicsWorld::TransformPoint(BodyId id, Vec3 local) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? Ours(b->rb->getWorldTransform() * Bt(local)) : local;
}

Vec3 PhysicsWorld::Velocity(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? Ours(b->rb->getLinearVelocity()) : Vec3{};
}
void PhysicsWorld::SetVelocity(BodyId id, Vec3 v) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    // Frozen axes are filtered out here because Bullet's setter would accept a velocity along
    // them.
    b->rb->setLinearVelocity(Bt(v) * b->rb->getLinearFactor());
    b->rb->activate(true);
}
Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b ? Ours(b->rb->getAngularVelocity()) : Vec3{};
}
void PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 w) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    b->rb->setAngularVelocity(Bt(w) * b->rb->getAngularFactor());
    b->rb->activate(true);
}

// Force and Acceleration gather in Bullet's accumulator and act over the next step; Impulse and
// VelocityChange alter the velocity at once. With a mass of 4, an impulse of 8 adds 2 m/s, while a
// velocity change of 8 adds 8 m/s.
void PhysicsWorld::AddForce(BodyId id, Vec3 force, ForceMode mode) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    btRigidBody& rb = *b->rb;
    const btVector3 f = Bt(force);
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(f); break;
        // Multiplied by the mass so that the solver's division by it leaves the acceleration asked
        // for.
        case ForceMode::Acceleration: rb.applyCentralForce(f * b->mass); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
        // Written straight to the velocity, so the axis filter that Bullet applies to forces and
        // impulses has to be applied by hand.
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor()); break;
    }
    rb.activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, Vec3 torque, ForceMode mode) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    btRigidBody& rb = *b->rb;
    const btVector3 t = Bt(torque);
    // For the mass-independent modes, torque = I·t with the world inertia tensor.
    auto inertiaTimes = [&rb](const btVector3& v) {
        const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
        // Read from right to left: the vector is turned into body space, scaled by the inertia
        // about each body axis, and turned back to world space.
        return basis * (rb.getLocalInertia() * (basis.transpose() * v));
    };
    switch (mode) {
        case ForceMode::Force: rb.applyTorque(t); break;
        case ForceMode::Acceleration: rb.applyTorque(inertiaTimes(t)); break;
        case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
    }
    rb.activate(true);
}

// Applies a push at a world point, which also turns the body unless the line of force passes
// through the centre of mass. The lever arm is measured from there.
void PhysicsWorld::AddForceAtPosition(BodyId id, Vec3 force, Vec3 worldPoint, ForceMode mode) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    btRigidBody& rb = *b->rb;
    const btVector3 rel = Bt(worldPoint) - rb.getCenterOfMassPosition();
    btVector3 f = Bt(force);
    switch (mode) {
        // The mass-independent modes are scaled by the mass and then fall through to their plain
        // counterpart. The linear change no longer depends on the mass, while the turning still
        // follows the body's inertia.
        case ForceMode::Acceleration: f *= b->mass; [[fallthrough]];
        case ForceMode::Force: rb.applyForce(f, rel); break;
        case ForceMode::VelocityChange: f *= b->mass; [[fallthrough]];
        case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    }
    rb.activate(true);
}

// Pushes the body away from a centre with a strength that falls linearly to zero at the radius,
// using the body's centre of mass alone and not its extent.
void PhysicsWorld::AddExplosionForce(BodyId id, float force, Vec3 centre, float radius, float upwardsModifier,
                                     ForceMode mode) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    const Vec3 p = Ours(b->rb->getCenterOfMassPosition());
    float scale = 1.0f;
    // With radius 10 and distance 4 the scale is 0.6; beyond the radius nothing happens. A radius
    // of 0 or less means full strength at any distance.
    if (radius > 0.0f) {
        const float d = Distance(p, centre);
        if (d > radius) return;
        scale = 1.0f - d / radius;
    }
    // A positive modifier lowers the apparent source and so tilts the push upwards. It affects the
    // direction only; the falloff above uses the real centre.
    const Vec3 from = centre - Vec3{0.0f, upwardsModifier, 0.0f};
    Vec3 dir = (p - from).normalized();
    // A body exactly at the source has no direction away from it and is sent straight up.
    if (dir == Vec3{}) dir = Vec3::up();
    AddForce(id, dir * (force * scale), mode);
}

// Static and kinematic bodies report false, although Bullet marks static ones with the same state.
bool PhysicsWorld::IsSleeping(BodyId id) const {
    const Impl::BodySlot* b = impl_->Body(id);
    return b && b->type == BodyType::Dynamic && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsWorld::WakeUp(BodyId id) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (b) b->rb->activate(true);
}
// Velocities are cleared so the body does not resume its old motion when woken. If it was awake
// after the last step, the next one still lists it among the moved bodies once.
void PhysicsWorld::Sleep(BodyId id) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}

// --- queries ---------------------------------------------------------------------------------

struct PhysicsWorld::Impl::RayCollector final : btCollisionWorld::RayResultCallback {
    // Receives ray hits from Bullet, either the nearest alone or all of them. The pointers are set
    // by the caller and have to outlive the ray test.
    const Impl* impl;
    QueryFilter filter;
    bool all;
    btVector3 from, to;
    std::vector<RaycastHit>* out;
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* order;  ///< creation keys of each hit

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        // For a compound Bullet passes the child number in m_triangleIndex; a bare shape has no
        // such info, and -1 leads ShapeAt to its single shape.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const std::uint32_t s = impl->ShapeAt(o, child);
        // Returning the current limit leaves the search as it was, so the hit is simply ignored.
        if (s == kNone) return m_closestHitFraction;
        const auto bodySlot = static_cast<std::uint32_t>(o->getUserIndex());
        const auto& b = impl->bodies[bodySlot];
        const auto& sh = impl->shapes[s];
        // Bullet says which space the normal is in. A local one is turned by the object's rotation
        // before it is normalised.
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit h;
        h.body = impl->IdOf(bodySlot);
        h.shape = impl->ShapeIdOf(s);
        h.bodyTag = b.userTag;
        h.shapeTag = sh.userTag;
        h.point = Ours(from.lerp(to, r.m_hitFraction));
        h.normal = Ours(n.normalized());
        h.distance = r.m_hitFraction;  // scaled to metres by the caller
        // Creation numbers of body and shape, used to order hits at the same distance
        // independently of slot reuse and of Bullet's traversal order.
        const std::pair<std::uint64_t, std::uint64_t> key{b.serial, sh.serial};
        if (all) {
            out->push_back(h);
            order->push_back(key);
            // Bullet's base class takes a set m_collisionObject to mean that there was a hit, so
            // an override has to store it.
            m_collisionObject = o;
            return m_closestHitFraction;  // keep looking along the whole ray
        }
        // Both distances are still fractions of the ray here, so they compare directly.
        if (out->empty()) {
            out->push_back(h);
            order->push_back(key);
        } else if (r.m_hitFraction < (*out)[0].distance ||
                   (r.m_hitFraction == (*out)[0].distance && key < (*order)[0])) {
            (*out)[0] = h;
            (*order)[0] = key;
        }
        m_collisionObject = o;
        // Lowering the limit lets Bullet skip whatever lies farther along the ray.
        m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
        return m_closestHitFraction;
    }
};

// Gathers the objects whose broadphase bounds overlap the query box. Those bounds are larger than
// the shapes, so each object found still needs an exact test.
struct PhysicsWorld::Impl::SphereCandidates final : btBroadphaseAabbCallback {
    const Impl* impl;
    const QueryFilter* filter;
    std::vector<const btCollisionObject*> found;

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (impl->QueryAccepts(o, *filter)) found.push_back(o);
        // Returning true asks for the remaining candidates as well.
        return true;
    }
};

int PhysicsWorld::Impl::SphereTouches(const btCollisionShape* s, const btTransform& t, const btVector3& centre,
                                      float radius) {
    // Everything below is measured in the shape's own space, where boxes and capsules lie along
    // the axes.
    const btVector3 p = t.invXform(centre);
    switch (s->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(s)->getRadius() + radius;
            // Squared lengths are compared to avoid a square root; just touching counts as a hit.
            return p.length2() <= r * r ? 1 : 0;
        }
        case BOX_SHAPE_PROXYTYPE: {
            // As btSphereBoxCollisionAlgorithm: the inner box, grown by its margin.
            const auto* box = static_cast<const btBoxShape*>(s);
            // A box of half size 0.5 with margin 0.04 has an inner half size of 0.46. For a sphere
            // at x = 0.8 with radius 0.4, the nearest inner point is 0.34 away, within 0.4 + 0.04,
            // so they touch.
            const btVector3 h = box->getHalfExtentsWithoutMargin();
            btVector3 q = p;
            q.setMax(-h);
            q.setMin(h);
            const btScalar r = radius + box->getMargin();
            return (p - q).length2() <= r * r ? 1 : 0;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(s);
            const int axis = cap->getUpAxis();
            const btScalar half = cap->getHalfHeight();
            btVector3 q(0, 0, 0);
            // The nearest point on the segment between the cap centres. Beyond either end it stays
            // at that centre, which gives the round caps.
            q[axis] = std::clamp(p[axis], -half, half);
            const btScalar r = radius + cap->getRadius();
            return (p - q).length2() <= r * r ? 1 : 0;
        }
        // Convex hulls end up here and are left to Bullet by the caller.
        default: return -1;
    }
}

// Receives contact points from Bullet for shapes SphereTouches cannot measure. One shape may
// report several points, so `found` can hold duplicates, which SphereOverlap removes.
struct PhysicsWorld::Impl::OverlapCollector final : btCollisionWorld::ContactResultCallback {
    const Impl* impl;
    const btCollisionObject* query;
    QueryFilter filter;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  ///< (body slot, shape slot)

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet may also report points where the surfaces are still apart; a positive distance is
        // not an overlap.
        if (cp.getDistance() > 0.0f) return 0;
        // Bullet may pass the probe as either side, so the other side and its child index are
        // picked by comparing against it.
        const bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObject* o = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        const int index = firstIsQuery ? index1 : index0;
        const std::uint32_t s = impl->ShapeAt(o, index);
        if (s != kNone) found.emplace_back(static_cast<std::uint32_t>(o->getUserIndex()), s);
        return 0;
    }
};

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                const QueryFilter& filter) const {
    std::vector<RaycastHit> hits;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> order;
    const Vec3 dir = direction.normalized();
    // Rejects a direction without length and a distance that is zero, negative or NaN.
    if (dir == Vec3{} || !(maxDistance > 0.0f)) return std::nullopt;
    Impl::RayCollector c;
    c.impl = impl_.get();
    c.filter = filter;
    c.all = false;
    c.from = Bt(origin);
    // The direction is normalised, so maxDistance is in metres whatever length the caller's vector
    // had.
    c.to = Bt(origin + dir * maxDistance);
    c.out = &hits;
    c.order = &order;
    impl_->world.rayTest(c.from, c.to, c);
    if (hits.empty()) return std::nullopt;
    // Turns the fraction into metres: 0.25 of a 20 m ray is 5 m.
    hits[0].distance *= maxDistance;
    return hits[0];
}

void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter,
                              std::vector<RaycastHit>& out) const {
    // Cleared before the arguments are checked, so a refused ray leaves no hits of an earlier call
    // behind.
    out.clear();
    const Vec3 dir = direction.normalized();
    if (dir == Vec3{} || !(maxDistance > 0.0f)) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> order;
    Impl::RayCollector c;
    c.impl = impl_.get();
    c.filter = filter;
    c.all = true;
    c.from = Bt(origin);
    c.to = Bt(origin + dir * maxDistance);
    c.out = &out;
    c.order = &order;
    impl_->world.rayTest(c.from, c.to, c);
    if (out.size() < 2) {
        // Nothing to order (a probe straight down meets the ground alone): no index lists.
        for (RaycastHit& h : out) h.distance *= maxDistance;
        return;
    }
    // Hits and their keys are parallel arrays, so indices are sorted and the hits copied out in
    // that order.
    std::vector<std::size_t> idx(out.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::sort(idx.begin(), idx.end(), [&](std::size_t l, std::size_t r) {
        // Nearest first; at equal distance the body created earlier comes first, then the shape
        // created earlier.
        if (out[l].distance != out[r].distance) return out[l].distance < out[r].distance;
        return order[l] < order[r];
    });
    std::vector<RaycastHit> sorted;
    sorted.reserve(out.size());
    for (std::size_t i : idx) {
        sorted.push_back(out[i]);
        sorted.back().distance *= maxDistance;
    }
    out.swap(sorted);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 const QueryFilter& filter) const {
    std::vector<RaycastHit> out;
    RaycastAll(origin, direction, maxDistance, filter, out);
    return out;
}

// Finds the shapes that touch a sphere. The broadphase gives candidates, SphereTouches measures
// simple shapes directly, and the others go to Bullet; the result is then sorted by creation order
// and freed of duplicates. A radius that is not positive and finite gives an empty result.
void PhysicsWorld::SphereOverlap(Vec3 centre, float radius, const QueryFilter& filter,
                                 std::vector<OverlapHit>& out) const {
    out.clear();
    if (!(radius > 0.0f) || !std::isfinite(radius)) return;
    // The probe object is made only for a shape measured by Bullet (few are): building a
    // collision object costs as much as measuring a dozen boxes.
    std::optional<btSphereShape> sphere;
    std::optional<btCollisionObject> probe;
    Impl::OverlapCollector c;
    c.impl = impl_.get();
    c.query = nullptr;
    c.filter = filter;
    // Boxes, spheres and capsules are measured here with the distances Bullet's own
    // sphere-box and convex tests use (a box's margin rounds its edges); contactTest would
    // build and free a collision algorithm for every candidate and every compound child,
    // which costs several times the test itself. Any other shape goes to Bullet.
    Impl::SphereCandidates candidates;
    candidates.impl = impl_.get();
    candidates.filter = &filter;
    const btVector3 at = Bt(centre);
    const btVector3 reach(radius, radius, radius);
    impl_->world.getBroadphase()->aabbTest(at - reach, at + reach, candidates);
    for (const btCollisionObject* o : candidates.found) {
        const btCollisionShape* shape = o->getCollisionShape();
        const auto slot = static_cast<std::uint32_t>(o->getUserIndex());
        // Turns false at the first child SphereTouches cannot measure, which hands the whole
        // object over to Bullet.
        bool exact = true;
        const auto touches = [&](const btCollisionShape* s, const btTransform& t, int child) {
            const int hit = Impl::SphereTouches(s, t, at, radius);
            if (hit < 0) exact = false;
            if (hit > 0)
                if (const std::uint32_t ss = impl_->ShapeAt(o, child); ss != kNone) c.found.emplace_back(slot, ss);
        };
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            const std::size_t before = c.found.size();
            for (int i = 0; i < compound->getNumChildShapes() && exact; ++i)
                touches(compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i), i);
            // Drops what the earlier children of this object added, because Bullet now tests all
            // of them again.
            if (!exact) c.found.resize(before);
        } else {
            touches(shape, o->getWorldTransform(), 0);
        }
        if (!exact) {
            if (!probe) {
                sphere.emplace(radius);
                probe.emplace();
                probe->setCollisionShape(&*sphere);
                probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
                c.query = &*probe;
            }
            // Adds its hits to the same `found` list through addSingleResult. The cast is needed
            // because Bullet's signature takes a non-const object.
            impl_->world.contactPairTest(&*probe, const_cast<btCollisionObject*>(o), c);
        }
    }
    const Impl& w = *impl_;
    // Sorting by creation numbers makes the order independent of the broadphase tree. Since shape
    // numbers are unique, duplicates end up side by side, as std::unique requires.
    std::sort(c.found.begin(), c.found.end(), [&w](const auto& l, const auto& r) {
        const auto kl = std::pair{w.bodies[l.first].serial, w.shapes[l.second].serial};
        const auto kr = std::pair{w.bodies[r.first].serial, w.shapes[r.second].serial};
        return kl < kr;
    });
    c.found.erase(std::unique(c.found.begin(), c.found.end()), c.found.end());
    out.reserve(c.found.size());
    for (const auto& [bs, ss] : c.found)
        out.push_back({w.IdOf(bs), w.ShapeIdOf(ss), w.bodies[bs].userTag, w.shapes[ss].userTag});
}

std::vector<OverlapHit> PhysicsWorld::SphereOverlap(Vec3 centre, float radius, const QueryFilter& filter) const {
    std::vector<OverlapHit> out;
    SphereOverlap(centre, radius, filter, out);
    return out;
}

// --- joints ----------------------------------------------------------------------------------

std::uint32_t PhysicsWorld::Impl::NewJointSlot() {
    // Returns a slot that is not yet marked live; the caller fills it in. `joints` may grow here,
    // so JointSlot references are taken afterwards.
    if (!freeJoints.empty()) {
        const std::uint32_t s = freeJoints.back();
        freeJoints.pop_back();
        return s;
    }
    joints.emplace_back();
    return static_cast<std::uint32_t>(joints.size() - 1);
}

// Locks body a to body b, or to the world when b is a null id, in their current relative pose.
JointId PhysicsWorld::CreateFixedJoint(BodyId a, BodyId b) {
    Impl& w = *impl_;
    Impl::BodySlot* ba = w.Body(a);
    Impl::BodySlot* bb = b ? w.Body(b) : nullptr;
    // A stale b is refused rather than read as the world, so a joint to a body that has just been
    // destroyed does not pin a in place.
    if (!ba || (b && !bb) || a == b) return {};
    btRigidBody& ra = *ba->rb;
    btRigidBody& rb = bb ? *bb->rb : btTypedConstraint::getFixedBody();
    // The pose of a seen from b. With a's own frame at identity, the joint is satisfied from the
    // start and nothing jumps. Bullet's fixed body stands for the world.
    const btTransform frameInB = rb.getWorldTransform().inverse() * ra.getWorldTransform();
    const std::uint32_t slot = w.NewJointSlot();
    Impl::JointSlot& j = w.joints[slot];
    j.constraint = std::make_unique<btFixedConstraint>(ra, rb, btTransform::getIdentity(), frameInB);
    j.live = true;
    j.a = a.index;
    j.b = bb ? b.index : kNone;
    // Each body lists the joint so that rebuilds can take it out and put it back, and destroying
    // either body destroys it.
    ba->joints.push_back(slot);
    if (bb) bb->joints.push_back(slot);
    w.world.addConstraint(j.constraint.get(), true);
    j.inWorld = true;
    ra.activate(true);
    return {slot, j.generation};
}

// Joins two bodies at a world point and leaves them free to turn about it. The pivot is stored in
// each body's own space, so it moves along with them.
JointId PhysicsWorld::CreateBallJoint(BodyId a, BodyId b, Vec3 worldPivot) {
    Impl& w = *impl_;
    Impl::BodySlot* ba = w.Body(a);
    Impl::BodySlot* bb = b ? w.Body(b) : nullptr;
    if (!ba || (b && !bb) || a == b) return {};
    btRigidBody& ra = *ba->rb;
    const btVector3 pivot = Bt(worldPivot);
    const btVector3 inA = ra.getWorldTransform().inverse() * pivot;
    const std::uint32_t slot = w.NewJointSlot();
    Impl::JointSlot& j = w.joints[slot];
    if (bb) {
        btRigidBody& rb = *bb->rb;
        j.constraint = std::make_unique<btPoint2PointConstraint>(ra, rb, inA, rb.getWorldTransform().inverse() * pivot);
    } else {
        // Without a second body Bullet pins the pivot to the place in the world where it is now.
        j.constraint = std::make_unique<btPoint2PointConstraint>(ra, inA);
    }
    // Bullet's default error reduction (0.2 per step) lets a fast swing drift several
    // centimetres off its radius; 0.8 keeps it within a few millimetres.
    j.constraint->setParam(BT_CONSTRAINT_ERP, 0.8f);
    j.live = true;
    j.a = a.index;
    j.b = bb ? b.index : kNone;
    ba->joints.push_back(slot);
    if (bb) bb->joints.push_back(slot);
    w.world.addConstraint(j.constraint.get(), true);
    j.inWorld = true;
    ra.activate(true);
    return {slot, j.generation};
}

// A joint already gone, for instance because one of its bodies was destroyed, makes this a no-op.
void PhysicsWorld::DestroyJoint(JointId id) {
    if (!IsValid(id)) return;
    impl_->DestroyJointSlot(id.index);
}

bool PhysicsWorld::IsValid(JointId id) const {
    return id.index < impl_->joints.size() && impl_->joints[id.index].live &&
           impl_->joints[id.index].generation == id.generation;
}

// --- coupling --------------------------------------------------------------------------------

float PhysicsWorld::PointInverseMass(BodyId id, Vec3 worldPoint, Vec3 direction) const {
    const Impl::BodySlot* b = impl_->Body(id);
    // An inverse mass of 0 means the point cannot be moved, which is how static, kinematic and
    // destroyed bodies answer.
    if (!b || b->type != BodyType::Dynamic) return 0.0f;
    const btRigidBody& rb = *b->rb;
    // Used as given: a direction that is not of unit length scales the result by its squared
    // length.
    const btVector3 n = Bt(direction);
    const btVector3 r = Bt(worldPoint) - rb.getCenterOfMassPosition();
    const btVector3& lf = rb.getLinearFactor();
    const btVector3& af = rb.getAngularFactor();
    // The lever arm crossed with the direction says how strongly a push there turns the body;
    // frozen axes drop out.
    const btVector3 rn = r.cross(n) * af;
    const btScalar linear = rb.getInvMass() * (n * lf).dot(n);
    const btScalar angular = rn.dot((rb.getInvInertiaTensorWorld() * rn) * af);
    // The linear share is 1/mass and the angular one grows with the lever arm. A 2 kg body with no
    // frozen axes, pushed through its centre, gives 0.5.
    return linear + angular;
}

// Moves and turns a dynamic body as though `correction` were an impulse acting on its pose at
// worldPoint. With a positive dt the same change is added to the velocities, so the motion carries
// on.
void PhysicsWorld::ApplyPositionCorrection(BodyId id, Vec3 worldPoint, Vec3 correction, float dt) {
    Impl::BodySlot* b = impl_->Dynamic(id);
    if (!b) return;
    btRigidBody& rb = *b->rb;
    const btVector3 c = Bt(correction);
    const btVector3 r = Bt(worldPoint) - rb.getCenterOfMassPosition();
    const btVector3& af = rb.getAngularFactor();
    // The correction is divided by the mass: 0.1 on a 2 kg body moves it 0.05 m, and with dt =
    // 0.02 adds 2.5 m/s.
    const btVector3 dx = c * rb.getLinearFactor() * rb.getInvMass();
    const btVector3 dtheta = (rb.getInvInertiaTensorWorld() * (r.cross(c) * af)) * af;

    btTransform t = rb.getWorldTransform();
    t.setOrigin(t.getOrigin() + dx);
    if (!dtheta.fuzzyZero()) {
        btQuaternion q = t.getRotation();
        // A first-order turn: half the rotation vector times the orientation is added, then the
        // sum is normalised. That holds for small angles, so large corrections turn less than
        // asked.
        const btQuaternion spin(dtheta.x(), dtheta.y(), dtheta.z(), 0);
        q += (spin * q) * 0.5f;
        q.normalize();
        t.setRotation(q);
    }
    // Besides the pose this refreshes the world inertia tensor, which a further correction at
    // another point reads.
    rb.setCenterOfMassTransform(t);
    // A dt of 0 changes the pose alone and leaves the velocities untouched.
    if (dt > 0.0f) {
        rb.setLinearVelocity(rb.getLinearVelocity() + dx / dt);
        rb.setAngularVelocity(rb.getAngularVelocity() + dtheta / dt);
    }
    // Comes after the new transform, as the trigger copies it; then both bounds are refreshed so
    // queries find the body in its corrected place.
    impl_->SyncTrigger(*b);
    if (b->rbInWorld) impl_->world.updateSingleAabb(&rb);
    if (b->triggerInWorld) impl_->world.updateSingleAabb(b->triggerObject.get());
    rb.activate(true);
    // A body that slept through the last step was not listed by PostTick, so it is added here,
    // once however many corrections follow.
    if (b->movedStep != impl_->steps) {
        impl_->moved.push_back(id);
        b->movedStep = impl_->steps;
    }
}

}  // namespace engine

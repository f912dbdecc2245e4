#include "engine/physics/PhysicsSubsystem.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/Collision.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/ParticleRope.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

/// Shapes never get thinner than this (metres): a piece shrinking to nothing keeps a body.
constexpr float kMinExtent = 0.0005f;
/// Scale below which an axis counts as this small (a zero scale would flatten a hull).
constexpr float kMinScale = 0.001f;
/// Shape offsets closer than this (metres, or quaternion components) count as unmoved.
constexpr float kPoseTolerance = 1e-5f;

enum Hook : int { kEnter, kStay, kExit };

std::string SceneFile(const World& w) {
    return w.activeScene().empty() ? std::string("-") : "scenes/" + w.activeScene() + ".json";
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
Vec3 AtLeast(Vec3 v, float m) { return {std::max(v.x, m), std::max(v.y, m), std::max(v.z, m)}; }

bool Near(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) <= kPoseTolerance && std::fabs(a.y - b.y) <= kPoseTolerance &&
           std::fabs(a.z - b.z) <= kPoseTolerance;
}
bool Near(Quat a, Quat b) {
    // q and -q are the same rotation.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d >= 1.0f - kPoseTolerance;
}

bool SameGeometry(const ShapeDesc& a, const ShapeDesc& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case ShapeType::Box: return a.halfExtents == b.halfExtents;
        case ShapeType::Sphere: return a.radius == b.radius;
        case ShapeType::Capsule: return a.radius == b.radius && a.height == b.height;
        case ShapeType::ConvexHull: return a.points == b.points;
    }
    return false;
}

void ClampExtents(ShapeDesc& d) {
    d.halfExtents = AtLeast(d.halfExtents, kMinExtent);
    d.radius = std::max(d.radius, kMinExtent);
    d.height = std::max(d.height, 2.0f * d.radius);
}

LayerMatrix MatrixOf(const Project& p) {
    LayerMatrix m;
    for (int a = 0; a < LayerMatrix::kLayers; ++a)
        for (int b = a; b < LayerMatrix::kLayers; ++b) m.Set(a, b, (p.collides[std::size_t(a)] >> b) & 1u);
    return m;
}

bool Running(const Component& c) { return c.isActiveAndEnabled() && !c.gameObject().destroying(); }

}  // namespace

/// What one side of a reported pair hears besides the other collider.
struct PhysicsSubsystem::Side {
    const ContactEvent* event = nullptr;  ///< null for exits made here (removals)
    bool isA = true;                      ///< this side is the event's side A
};

PhysicsSubsystem::PhysicsSubsystem(World& world) : world_(world) {
    std::vector<ContentError> errors;
    const auto& raw = world.project().raw;
    settings_ = PhysicsSettings::Read(raw.is_object() && raw.contains("physics") ? raw["physics"] : nlohmann::json(),
                                      errors);
    for (const ContentError& e : errors) {
        spdlog::error("{}", e.Format());
        world_.errors().push_back(e.Format());
    }
    physics_.SetGravity(settings_.gravity);
    physics_.SetLayerMatrix(MatrixOf(world.project()));
    // Engine components whose collision hooks are the empty defaults: dispatch skips them.
    for (const TypeDesc* t :
         {Types().Find<Transform>(), Types().Find<Rigidbody>(), Types().Find<BoxCollider>(),
          Types().Find<SphereCollider>(), Types().Find<CapsuleCollider>(), Types().Find<MeshCollider>(),
          Types().Find<ParticleRope>()})
        if (t) silent_.push_back(t);
}

PhysicsSubsystem::~PhysicsSubsystem() {
    // Components outliving the subsystem (a world torn down in an odd order) must not call back.
    for (Rigidbody* b : bodies_) b->physics_ = nullptr;
    for (Collider* c : colliders_) c->physics_ = nullptr;
    for (ParticleRope* r : ropes_) r->physics_ = nullptr;
}

// ---- reporting ------------------------------------------------------------------------------

void PhysicsSubsystem::ReportCollider(const Collider& c, const std::string& field, const std::string& message) {
    const ContentError e{SceneFile(world_), world_.PathOf(c.gameObject()),
                         field.empty() ? c.type().name : c.type().name + "." + field, message};
    spdlog::error("{}", e.Format());
    world_.errors().push_back(e.Format());
}

PhysicsMaterial PhysicsSubsystem::MaterialOf(Collider& c) {
    if (!c.material) return {};
    auto it = settings_.materials.find(c.material.name);
    if (it != settings_.materials.end()) return it->second;
    if (!(c.reportedMaterial_ == c.material)) {  // once per name, not at every re-build
        c.reportedMaterial_ = c.material;
        ReportCollider(c, "material", fmt::format("unknown physics material \"{}\"; using the default", c.material.name));
    }
    return {};
}

// ---- joining and leaving --------------------------------------------------------------------

void PhysicsSubsystem::Join(Rigidbody& rb) {
    if (rb.physics_ == this) return;
    rb.physics_ = this;
    rb.pending_ = true;
    rb.body_ = {};
    rb.index_ = std::uint32_t(bodies_.size());
    bodies_.push_back(&rb);
    pendingBodies_.push_back(rb.handle());
}

void PhysicsSubsystem::Leave(Rigidbody& rb) {
    if (rb.physics_ != this) return;
    // Its colliders go to the next body above, or become static, at the next flush. Their
    // pairs carry on (as stays) if the new shapes still touch.
    for (Collider* c : rb.attached_) {
        c->shape_ = {};
        c->host_ = {};
        if (!c->homeless_) {
            c->homeless_ = true;
            homeless_.push_back(c->handle());
        }
        MarkRebuilt(*c);
    }
    rb.attached_.clear();
    if (rb.body_) physics_.DestroyBody(rb.body_);  // its shapes and joints go with it
    rb.body_ = {};
    rb.pending_ = false;
    Rigidbody* last = bodies_.back();
    bodies_[rb.index_] = last;
    last->index_ = rb.index_;
    bodies_.pop_back();
    rb.physics_ = nullptr;
}

void PhysicsSubsystem::Join(Collider& c) {
    if (c.physics_ == this) return;
    c.physics_ = this;
    c.index_ = std::uint32_t(colliders_.size());
    colliders_.push_back(&c);
    c.host_ = {};
    c.ownBody_ = {};
    c.shape_ = {};
    c.touching_.clear();
    c.rebuilt_ = 0;
    c.homeless_ = true;
    homeless_.push_back(c.handle());
}

void PhysicsSubsystem::Leave(Collider& c) {
    if (c.physics_ != this) return;
    // Its pairs end now, while it still exists: both sides hear the exit (each side that
    // heard the enter).
    auto pairs = std::move(c.touching_);
    c.touching_.clear();
    std::vector<bool> otherHeard(pairs.size(), false);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto* o = static_cast<Collider*>(world_.ResolveComponent(pairs[i].other));
        if (!o) continue;
        std::erase_if(o->touching_, [&](const Collider::Touching& x) {
            if (x.other != c.handle()) return false;
            otherHeard[i] = x.heard;
            return true;
        });
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto* o = static_cast<Collider*>(world_.ResolveComponent(pairs[i].other));
        if (!o) continue;
        const int hook = kExit | (pairs[i].trigger ? 4 : 0);
        if (pairs[i].heard) Deliver(c, *o, hook, nullptr);
        if (otherHeard[i]) Deliver(*o, c, hook, nullptr);
    }
    if (c.ownBody_) {
        physics_.DestroyBody(c.ownBody_);
    } else if (c.shape_) {
        // A body whose object is being destroyed goes as a whole; sparing it a re-build per
        // shape matters when a big compound is destroyed.
        auto* host = static_cast<Rigidbody*>(world_.ResolveComponent(c.host_));
        if (!host || !host->gameObject().destroying()) physics_.RemoveShape(c.shape_);
    }
    Unattach(c);
    ListStatic(c, false);
    c.ownBody_ = {};
    c.shape_ = {};
    c.homeless_ = false;
    Collider* last = colliders_.back();
    colliders_[c.index_] = last;
    last->index_ = c.index_;
    colliders_.pop_back();
    c.physics_ = nullptr;
}

void PhysicsSubsystem::Join(ParticleRope& r) {
    if (r.physics_ == this) return;
    r.physics_ = this;
    r.index_ = std::uint32_t(ropes_.size());
    ropes_.push_back(&r);
    r.sim_.reset();
}

void PhysicsSubsystem::Leave(ParticleRope& r) {
    if (r.physics_ != this) return;
    ParticleRope* last = ropes_.back();
    ropes_[r.index_] = last;
    last->index_ = r.index_;
    ropes_.pop_back();
    r.physics_ = nullptr;
    // The particles stay readable where they were.
}

Collider* PhysicsSubsystem::ColliderOfTag(std::uint64_t tag) const {
    // Shape tags are the packed handles of their colliders: a handle that still resolves is
    // that very collider (a freed slot's generation moves on).
    auto* c = static_cast<Collider*>(world_.ResolveComponent(Handle::Unpack(tag)));
    return c && c->physics_ == this ? c : nullptr;
}

// ---- building bodies ------------------------------------------------------------------------

Rigidbody* PhysicsSubsystem::BodyOf(const GameObject& o) const {
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->physics_ == this) return rb;
    return nullptr;
}

Rigidbody* PhysicsSubsystem::HostOf(const Collider& c) const { return BodyOf(c.gameObject()); }

void PhysicsSubsystem::MarkRebuilt(Collider& c) {
    // The next step reports the old shape's pairs as exits and the new shape's as enters;
    // Dispatch turns them back into stays for the pairs that still touch.
    if (c.touching_.empty() || c.rebuilt_ == steps_ + 1) return;
    c.rebuilt_ = steps_ + 1;
    rebuilt_.push_back(c.handle());
}

void PhysicsSubsystem::AttachTo(Collider& c, Rigidbody& rb) {
    c.host_ = rb.handle();
    rb.attached_.push_back(&c);
}

void PhysicsSubsystem::Unattach(Collider& c) {
    if (auto* rb = static_cast<Rigidbody*>(world_.ResolveComponent(c.host_)))
        std::erase(rb->attached_, &c);
    c.host_ = {};
}

void PhysicsSubsystem::Detach(Collider& c) {
    ListStatic(c, false);
    if (c.ownBody_) physics_.DestroyBody(c.ownBody_);
    else if (c.shape_) physics_.RemoveShape(c.shape_);
    Unattach(c);
    c.ownBody_ = {};
    c.shape_ = {};
    MarkRebuilt(c);
    if (!c.homeless_) {
        c.homeless_ = true;
        homeless_.push_back(c.handle());
    }
}

ShapeDesc PhysicsSubsystem::ShapeFor(Collider& c, const Rigidbody* host, bool& ok) {
    ok = true;
    Transform& t = c.transform();
    ShapeDesc d = c.LocalShape(AtLeast(Abs(t.lossyScale()), kMinScale));
    ClampExtents(d);
    d.trigger = c.isTrigger;
    d.material = MaterialOf(c);
    d.userTag = c.handle().Packed();
    // The shape's frame in the body's: a static collider's body is its own object's pose.
    const Vec3 centre = t.TransformPoint(c.center);
    const Quat rot = t.rotation();
    const Vec3 bodyPos = host ? host->transform().position() : t.position();
    const Quat bodyRot = host ? host->transform().rotation() : rot;
    const Quat inv = bodyRot.conjugate();
    d.offset = inv * (centre - bodyPos);
    d.rotation = (inv * rot * d.rotation).normalized();
    if (const std::string why = ValidateShapeDesc(d); !why.empty()) {
        ok = false;
        if (!c.shapeReported_) ReportCollider(c, "points", why + "; using a box of the same bounds");
        c.shapeReported_ = true;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const Vec3& p : d.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        ShapeDesc box = d;
        box.type = ShapeType::Box;
        box.points.clear();
        box.halfExtents = d.points.empty() ? Vec3{0.5f, 0.5f, 0.5f} : AtLeast((hi - lo) * 0.5f, kMinExtent);
        if (!d.points.empty()) box.offset = d.offset + d.rotation * ((hi + lo) * 0.5f);
        d = box;
    }
    c.built_ = d;
    c.hostScale_ = host ? host->transform().lossyScale() : Vec3{};
    c.builtTrigger_ = c.isTrigger;
    c.builtCenter_ = c.center;
    c.builtMaterial_ = c.material;
    c.KeepShapeFields();
    return d;
}

void PhysicsSubsystem::ListStatic(Collider& c, bool on) {
    if (on && c.staticIndex_ == Collider::kNotListed) {
        c.staticIndex_ = std::uint32_t(statics_.size());
        statics_.push_back(&c);
    } else if (!on && c.staticIndex_ != Collider::kNotListed) {
        Collider* last = statics_.back();
        statics_[c.staticIndex_] = last;
        last->staticIndex_ = c.staticIndex_;
        statics_.pop_back();
        c.staticIndex_ = Collider::kNotListed;
    }
}

void PhysicsSubsystem::CreateStaticBody(Collider& c, const ShapeDesc& shape) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.position = c.transform().position();
    d.rotation = c.transform().rotation();
    d.layer = c.gameObject().layer();
    d.shapes.push_back(shape);
    c.layer_ = d.layer;
    c.ownBody_ = physics_.CreateBody(d);
    c.host_ = {};
    ListStatic(c, true);
    const auto shapes = physics_.Shapes(c.ownBody_);
    c.shape_ = shapes.empty() ? ShapeId{} : shapes[0];
    if (!c.ownBody_) ReportCollider(c, "", "cannot be built here (is its transform finite?)");
}

void PhysicsSubsystem::Flush() {
    if (flushing_ || (pendingBodies_.empty() && homeless_.empty())) return;
    flushing_ = true;
    BuildPending();
    flushing_ = false;
}

void PhysicsSubsystem::BuildPending() {
    // Scratch lists are members: a burst of pieces, each pushed as it is made, flushes once
    // per piece, and none of that should allocate.
    // 1. New bodies take over the running colliders below them that are theirs now.
    std::vector<Rigidbody*>& fresh = freshScratch_;
    fresh.clear();
    for (Handle h : pendingBodies_) {
        auto* rb = static_cast<Rigidbody*>(world_.ResolveComponent(h));
        // A body that left and joined again in between is listed twice: build it once.
        if (!rb || rb->physics_ != this || !rb->pending_ || rb->fresh_ != Rigidbody::kNotFresh) continue;
        rb->fresh_ = std::uint32_t(fresh.size());
        fresh.push_back(rb);
    }
    pendingBodies_.clear();
    auto claim = [this](Rigidbody& rb, Collider& c) {
        if (c.physics_ == this && !c.homeless_ && HostOf(c) == &rb) Detach(c);
    };
    for (Rigidbody* rb : fresh) {
        GameObject& o = rb->gameObject();
        if (o.transform().childCount() == 0) {  // the usual piece: no tree to walk
            for (const auto& comp : o.components())
                if (auto* c = dynamic_cast<Collider*>(comp.get())) claim(*rb, *c);
        } else {
            for (Collider* c : o.GetComponentsInChildren<Collider>(false)) claim(*rb, *c);
        }
    }

    // 2. Every collider without a body to the body it belongs to, or to one of its own.
    auto& members = membersScratch_;
    if (members.size() < fresh.size()) members.resize(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) members[i].clear();
    std::vector<Handle>& homeless = homelessScratch_;
    homeless.clear();
    homeless.swap(homeless_);
    for (Handle h : homeless) {
        auto* c = static_cast<Collider*>(world_.ResolveComponent(h));
        if (!c || c->physics_ != this || !c->homeless_) continue;
        c->homeless_ = false;
        Rigidbody* host = HostOf(*c);
        bool ok = true;
        const ShapeDesc shape = ShapeFor(*c, host, ok);
        c->onHostObject_ = host && &host->gameObject() == &c->gameObject();
        c->synced_ = SyncMark(*c, host);
        if (host && host->pending_) {
            members[host->fresh_].push_back({c, shape});
            AttachTo(*c, *host);
        } else if (host) {
            AttachTo(*c, *host);
            c->shape_ = physics_.AddShape(host->body_, shape);
        } else {
            CreateStaticBody(*c, shape);
        }
    }

    // 3. The new bodies, each with all its shapes at once (one build instead of one per shape).
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        Rigidbody& rb = *fresh[i];
        rb.fresh_ = Rigidbody::kNotFresh;
        // Fields that would fail the body's checks are reported and keep their defaults.
        rb.appliedMass_ = 1.0f;
        rb.appliedDrag_ = 0.0f;
        rb.appliedAngularDrag_ = 0.05f;
        CheckBodyField(rb, "mass", rb.mass, rb.appliedMass_, true);
        CheckBodyField(rb, "drag", rb.drag, rb.appliedDrag_, false);
        CheckBodyField(rb, "angularDrag", rb.angularDrag, rb.appliedAngularDrag_, false);
        BodyDesc& d = bodyScratch_;
        d.shapes.clear();
        d.type = rb.isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
        d.position = rb.transform().position();
        d.rotation = rb.transform().rotation();
        d.mass = rb.mass;
        d.linearDrag = rb.drag;
        d.angularDrag = rb.angularDrag;
        d.useGravity = rb.useGravity;
        d.freezePosition = std::uint8_t(rb.constraints & RigidbodyConstraints::FreezePosition);
        d.freezeRotation = std::uint8_t((rb.constraints & RigidbodyConstraints::FreezeRotation) >> 3);
        d.continuous = rb.collisionDetection == CollisionDetectionMode::Continuous;
        d.layer = rb.gameObject().layer();
        d.userTag = rb.handle().Packed();
        for (const Member& m : members[i]) d.shapes.push_back(m.shape);
        rb.body_ = physics_.CreateBody(d);
        rb.pending_ = false;
        rb.appliedMass_ = rb.mass;
        rb.appliedDrag_ = rb.drag;
        rb.appliedAngularDrag_ = rb.angularDrag;
        rb.appliedGravity_ = rb.useGravity;
        rb.appliedKinematic_ = rb.isKinematic;
        rb.appliedConstraints_ = rb.constraints;
        rb.appliedDetection_ = rb.collisionDetection;
        rb.appliedLayer_ = d.layer;
        rb.synced_ = rb.transform().changeCount();
        rb.root_ = rb.transform().parent() == nullptr;
        const auto shapes = physics_.Shapes(rb.body_);
        for (std::size_t k = 0; k < members[i].size(); ++k)
            members[i][k].collider->shape_ = k < shapes.size() ? shapes[k] : ShapeId{};
        if (!rb.body_) {
            const ContentError e{SceneFile(world_), world_.PathOf(rb.gameObject()), "Rigidbody",
                                 "cannot be built here (is its transform finite?)"};
            spdlog::error("{}", e.Format());
            world_.errors().push_back(e.Format());
            continue;
        }
        rb.Replay(physics_);
    }
}

// ---- fields and transforms in -----------------------------------------------------------------

bool PhysicsSubsystem::CheckBodyField(Rigidbody& rb, const char* field, float& value, float& applied, bool positive) {
    // A bad value is reported and replaced by the last good one.
    if (value == applied) return false;
    if (std::isfinite(value) && (positive ? value > 0.0f : value >= 0.0f)) {
        applied = value;
        return true;
    }
    const ContentError e{SceneFile(world_), world_.PathOf(rb.gameObject()), std::string("Rigidbody.") + field,
                         fmt::format("{} must be {}; keeping {}", value, positive ? "> 0" : ">= 0", applied)};
    spdlog::error("{}", e.Format());
    world_.errors().push_back(e.Format());
    value = applied;
    return false;
}

bool PhysicsSubsystem::FieldsChanged(const Rigidbody& rb) {
    return rb.mass != rb.appliedMass_ || rb.drag != rb.appliedDrag_ || rb.angularDrag != rb.appliedAngularDrag_ ||
           rb.useGravity != rb.appliedGravity_ || rb.isKinematic != rb.appliedKinematic_ ||
           rb.constraints != rb.appliedConstraints_ || rb.collisionDetection != rb.appliedDetection_ ||
           rb.gameObject().layer() != rb.appliedLayer_;
}

void PhysicsSubsystem::Apply(Rigidbody& rb) {
    if (rb.physics_ != this || !rb.body_ || !FieldsChanged(rb)) return;
    const BodyId b = rb.body_;
    if (CheckBodyField(rb, "mass", rb.mass, rb.appliedMass_, true)) physics_.SetMass(b, rb.mass);
    if (CheckBodyField(rb, "drag", rb.drag, rb.appliedDrag_, false)) physics_.SetLinearDrag(b, rb.drag);
    if (CheckBodyField(rb, "angularDrag", rb.angularDrag, rb.appliedAngularDrag_, false))
        physics_.SetAngularDrag(b, rb.angularDrag);
    if (rb.useGravity != rb.appliedGravity_) physics_.SetUseGravity(b, rb.appliedGravity_ = rb.useGravity);
    if (rb.isKinematic != rb.appliedKinematic_) {
        physics_.SetKinematic(b, rb.appliedKinematic_ = rb.isKinematic);
        // The pose the transform has now is where the body is from here on.
        physics_.SetPose(b, rb.transform().position(), rb.transform().rotation());
    }
    if (rb.constraints != rb.appliedConstraints_) {
        rb.appliedConstraints_ = rb.constraints;
        physics_.SetFreezePosition(b, std::uint8_t(rb.constraints & RigidbodyConstraints::FreezePosition));
        physics_.SetFreezeRotation(b, std::uint8_t((rb.constraints & RigidbodyConstraints::FreezeRotation) >> 3));
    }
    if (rb.collisionDetection != rb.appliedDetection_)
        physics_.SetContinuous(b, (rb.appliedDetection_ = rb.collisionDetection) == CollisionDetectionMode::Continuous);
    if (const int layer = rb.gameObject().layer(); layer != rb.appliedLayer_) physics_.SetLayer(b, rb.appliedLayer_ = layer);
}

std::uint32_t PhysicsSubsystem::SyncMark(const Collider& c, const Rigidbody* host) {
    const std::uint32_t own = c.gameObject().transform().changeCount();
    if (!host) return own;
    if (c.onHostObject_) return 0;
    // Every change of the body's transform reaches the child's count too (and the write-back
    // after each step is one): their difference moves only when the child moves on its own.
    return own - host->gameObject().transform().changeCount();
}

void PhysicsSubsystem::SyncCollider(Collider& c, Rigidbody* host, bool hostMoved) {
    if (c.homeless_) return;
    Transform& t = c.gameObject().transform();
    if (c.isTrigger != c.builtTrigger_) {
        c.builtTrigger_ = c.isTrigger;
        c.built_.trigger = c.isTrigger;
        physics_.SetShapeTrigger(c.shape_, c.isTrigger);
        MarkRebuilt(c);
    }
    if (!(c.material == c.builtMaterial_)) {
        c.builtMaterial_ = c.material;
        c.built_.material = MaterialOf(c);
        physics_.SetShapeMaterial(c.shape_, c.built_.material);
    }
    if (c.ownBody_)
        if (const int layer = c.gameObject().layer(); layer != c.layer_) physics_.SetLayer(c.ownBody_, c.layer_ = layer);
    const bool fields = c.ShapeFieldsChanged() || !(c.center == c.builtCenter_);
    // A collider on its body's own object moves with it by definition, and one on a
    // descendant keeps its place in the body when the body is moved or turned as a whole (an
    // officer steered by the crowd, a player steered by the stick, each frame): only its own
    // moves and the body's scale (changed, or changed by a re-parenting) reshape it.
    const bool rescaled = hostMoved && !(host->transform().lossyScale() == c.hostScale_);
    const bool moved = host && c.onHostObject_ ? rescaled : SyncMark(c, host) != c.synced_ || rescaled;
    if (!fields && !moved) return;
    if (fields) c.shapeReported_ = false;
    c.synced_ = SyncMark(c, host);
    // Moved under another body (or out from under its own): it belongs elsewhere now.
    if (HostOf(c) != host) {
        Detach(c);
        return;
    }
    const ShapeDesc before = c.built_;
    bool ok = true;
    const ShapeDesc now = ShapeFor(c, host, ok);
    if (!SameGeometry(before, now)) {
        // Resized or re-scaled: a new shape (its pairs carry on, see MarkRebuilt).
        if (c.ownBody_) {
            physics_.DestroyBody(c.ownBody_);
            c.ownBody_ = {};
            CreateStaticBody(c, now);
        } else if (host) {
            physics_.RemoveShape(c.shape_);
            c.shape_ = physics_.AddShape(host->body_, now);
        }
        MarkRebuilt(c);
        return;
    }
    if (c.ownBody_) {
        physics_.SetPose(c.ownBody_, t.position(), t.rotation());
        if (!Near(before.offset, now.offset) || !Near(before.rotation, now.rotation))
            physics_.SetShapePose(c.shape_, now.offset, now.rotation);
    } else if (!Near(before.offset, now.offset) || !Near(before.rotation, now.rotation)) {
        physics_.SetShapePose(c.shape_, now.offset, now.rotation);
    } else {
        c.built_ = before;  // keep comparing against what the physics actually has
    }
}

void PhysicsSubsystem::SyncIn(bool transformsOnly) {
    for (Rigidbody* rb : bodies_) {
        if (rb->pending_ || !rb->body_) continue;
        Transform& t = rb->gameObject().transform();
        // Whether the game changed the transform since the last step (moved, turned,
        // scaled, re-parented); re-parenting changes the count too, so whether it is a root
        // holds until the count moves.
        const bool moved = t.changeCount() != rb->synced_;
        if (moved) rb->root_ = t.parent() == nullptr;
        if (!transformsOnly && FieldsChanged(*rb)) Apply(*rb);
        if (rb->hasMoveTarget_) {
            if (rb->appliedKinematic_) {
                physics_.MoveKinematic(rb->body_, rb->movePosition_, rb->moveRotation_);  // transform set after the step
            } else {
                physics_.SetPose(rb->body_, rb->movePosition_, rb->moveRotation_);
                rb->hasMoveTarget_ = false;
            }
        } else if (moved) {
            if (rb->appliedKinematic_) physics_.MoveKinematic(rb->body_, t.position(), t.rotation());
            else physics_.SetPose(rb->body_, t.position(), t.rotation());
        }
        rb->synced_ = t.changeCount();
        // Its colliders now, while its object is at hand. Backwards: one that belongs
        // elsewhere now leaves this list (the ones after it are done).
        for (std::size_t i = rb->attached_.size(); i-- > 0;) SyncCollider(*rb->attached_[i], rb, moved);
    }
    for (std::size_t i = statics_.size(); i-- > 0;) SyncCollider(*statics_[i], nullptr, false);
    Flush();  // the colliders that belong to another body now
}

void PhysicsSubsystem::AddMover(Rigidbody& rb) {
    if (rb.physics_ == this) movers_.push_back(rb.handle());
}

void PhysicsSubsystem::SyncTransforms() {
    Flush();
    SyncIn(true);
}

// ---- results out ------------------------------------------------------------------------------

void PhysicsSubsystem::WriteBack() {
    // Only what the step may have moved: a level of sleeping crates costs nothing here.
    bool parents = false;  // a written body has children, which may carry bodies of their own
    for (const BodyId id : physics_.MovedBodies()) {
        auto* rb = static_cast<Rigidbody*>(world_.ResolveComponent(Handle::Unpack(physics_.UserTag(id))));
        if (!rb || rb->physics_ != this || !(rb->body_ == id) || rb->appliedKinematic_) continue;
        Transform& t = rb->gameObject().transform();
        const Vec3 p = physics_.Position(id);
        const Quat q = physics_.Rotation(id);
        if (!(p == rb->writtenPosition_) || !(q == rb->writtenRotation_) || t.changeCount() != rb->synced_) {
            if (!rb->root_) t.SetPositionAndRotation(p, q);
            else t.SetLocalPositionAndRotation(p, q);  // a root: world is local
            rb->writtenPosition_ = p;
            rb->writtenRotation_ = q;
        }
        rb->synced_ = t.changeCount();
        parents = parents || t.childCount() > 0;
    }
    // Kinematic bodies moved by MovePosition/MoveRotation got there during the step.
    for (const Handle h : movers_) {
        auto* rb = static_cast<Rigidbody*>(world_.ResolveComponent(h));
        if (!rb || rb->physics_ != this || !rb->hasMoveTarget_ || !rb->appliedKinematic_ || !rb->body_) continue;
        Transform& t = rb->gameObject().transform();
        t.SetPositionAndRotation(rb->movePosition_, rb->moveRotation_);
        rb->hasMoveTarget_ = false;
        rb->synced_ = t.changeCount();
        parents = parents || t.childCount() > 0;
    }
    movers_.clear();
    if (!parents) return;
    // A body under another body's object moved with it just now: put it back where the
    // simulation has it (objects joined before their parents' bodies come out in any order).
    for (Rigidbody* rb : bodies_) {
        if (!rb->body_ || rb->appliedKinematic_) continue;
        Transform& t = rb->gameObject().transform();
        if (t.changeCount() == rb->synced_) continue;
        t.SetPositionAndRotation(physics_.Position(rb->body_), physics_.Rotation(rb->body_));
        rb->synced_ = t.changeCount();
    }
}

// ---- the step ---------------------------------------------------------------------------------

void PhysicsSubsystem::FixedStep(World&, float dt) {
    Flush();
    SyncIn(false);
    physics_.Step(dt);
    ++steps_;
    StepRopes(dt);
    WriteBack();
    Dispatch();
}

// ---- contacts to hooks ------------------------------------------------------------------------

bool PhysicsSubsystem::Silent(const Component& c) const {
    const TypeDesc* t = &c.type();
    for (const TypeDesc* s : silent_)
        if (s == t) return true;
    return false;
}

bool PhysicsSubsystem::Quiet(const GameObject& o, Collider::QuietCache& cache) const {
    // Checked once per step: a component added while a step's contacts are dispatched hears
    // them from the next step on (it has not even started yet).
    if (dispatching_ && cache.step == steps_ && cache.object == o.handle()) return cache.quiet;
    const auto& comps = o.components();
    const Handle last = comps.empty() ? Handle{} : comps.back()->handle();
    // Any component added gets a new handle at the end; any removed shortens the list.
    const std::uint32_t step = dispatching_ ? steps_ : 0xFFFFFFFFu;
    if (cache.object == o.handle() && cache.count == comps.size() && cache.last == last) {
        cache.step = step;
        return cache.quiet;
    }
    bool quiet = true;
    for (const auto& c : comps)
        if (!Silent(*c)) {
            quiet = false;
            break;
        }
    cache = {o.handle(), last, comps.size(), step, quiet};
    return quiet;
}

GameObject* PhysicsSubsystem::BodyObjectOf(const Collider& c) const {
    if (!c.host_ || c.onHostObject_) return nullptr;
    auto* host = static_cast<Rigidbody*>(world_.ResolveComponent(c.host_));
    return host && &host->gameObject() != &c.gameObject() ? &host->gameObject() : nullptr;
}

bool PhysicsSubsystem::Listened(Collider& c) const {
    // Within one step's dispatch the answer is kept on the collider itself (see Quiet).
    if (dispatching_ && c.listenedStep_ == steps_) return c.listened_;
    bool listened = !Quiet(c.gameObject(), c.ownQuiet_);
    if (!listened) {
        GameObject* bodyObject = BodyObjectOf(c);
        listened = bodyObject && !Quiet(*bodyObject, c.bodyQuiet_);
    }
    if (dispatching_) {
        c.listenedStep_ = steps_;
        c.listened_ = listened;
    }
    return listened;
}

bool PhysicsSubsystem::Deliver(Collider& self, Collider& other, int hook, const Side* side) {
    if (!Listened(self)) return false;
    GameObject& own = self.gameObject();
    GameObject* bodyObject = BodyObjectOf(self);

    // Handles first: a handler may add or remove components of these very objects.
    const std::size_t base = receivers_.size();
    auto collect = [this](const GameObject& o) {
        if (!o.activeInHierarchy() || o.destroying()) return;
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled() && !Silent(*c)) receivers_.push_back(c->handle());
    };
    collect(own);
    if (bodyObject) collect(*bodyObject);
    if (receivers_.size() == base) return false;

    const bool trigger = hook & 4;
    const int kind = hook & 3;
    if (collisions_.size() <= collisionDepth_) collisions_.push_back(std::make_unique<Collision>());
    Collision& col = *collisions_[collisionDepth_];
    struct Nest {
        std::size_t& depth;
        explicit Nest(std::size_t& d) : depth(d) { ++depth; }
        ~Nest() { --depth; }
    } nest(collisionDepth_);
    col.gameObject = {};
    col.collider = nullptr;
    col.relativeVelocity = {};
    col.contacts.clear();
    if (!trigger) {
        // The other side is named by its body: a collider on a child of a body (an officer's
        // standing capsule) is part of that body, and what a hook tests (tag, components)
        // lives on the body's object. Unbodied colliders name their own object.
        GameObject* otherBody = BodyObjectOf(other);
        col.gameObject = ObjectRef(otherBody ? otherBody : &other.gameObject());
        col.collider = &other;
        if (side && side->event) {
            const ContactEvent& e = *side->event;
            // The event's velocity is A's minus B's; the hook wants the other's minus this one's.
            col.relativeVelocity = side->isA ? -e.relativeVelocity : e.relativeVelocity;
            for (int i = 0; i < e.pointCount; ++i) {
                ContactPoint p = e.points[std::size_t(i)];
                if (!side->isA) p.normal = -p.normal;  // from the other toward this one
                col.contacts.push_back(p);
            }
        }
    }
    const Handle otherHandle = other.handle();
    for (std::size_t i = base; i < receivers_.size(); ++i) {
        Component* c = world_.ResolveComponent(receivers_[i]);
        if (!c || !Running(*c)) continue;
        // The other collider must still exist for a reference to it (it is freed only at
        // the end of the frame, so this holds; checked all the same).
        if (!world_.ResolveComponent(otherHandle)) break;
        if (trigger) {
            if (kind == kEnter) c->OnTriggerEnter(other);
            else if (kind == kStay) c->OnTriggerStay(other);
            else c->OnTriggerExit(other);
        } else {
            if (kind == kEnter) c->OnCollisionEnter(col);
            else if (kind == kStay) c->OnCollisionStay(col);
            else c->OnCollisionExit(col);
        }
    }
    receivers_.resize(base);
    return true;
}

void PhysicsSubsystem::EndPair(Collider& a, Collider& b, bool trigger) {
    bool aHeard = false, bHeard = false;
    std::erase_if(a.touching_, [&](const Collider::Touching& t) {
        if (t.other != b.handle()) return false;
        aHeard = t.heard;
        return true;
    });
    std::erase_if(b.touching_, [&](const Collider::Touching& t) {
        if (t.other != a.handle()) return false;
        bHeard = t.heard;
        return true;
    });
    const Side sa{nullptr, true}, sb{nullptr, false};
    if (aHeard) Deliver(a, b, kExit | (trigger ? 4 : 0), &sa);
    if (bHeard) Deliver(b, a, kExit | (trigger ? 4 : 0), &sb);
}

void PhysicsSubsystem::Dispatch() {
    const std::span<const ContactEvent> events = physics_.Events();
    dispatching_ = true;
    auto find = [](Collider& in, Handle other) -> Collider::Touching* {
        for (Collider::Touching& t : in.touching_)
            if (t.other == other) return &t;
        return nullptr;
    };
    for (const ContactEvent& e : events) {
        Collider* a = ColliderOfTag(e.shapeTagA);
        Collider* b = ColliderOfTag(e.shapeTagB);
        // A side that left after the step had its exit served as it left.
        if (!a || !b) continue;
        const bool trigger = e.isTrigger();
        // A shape replaced since the step: the pair is settled when the new shape is reported.
        if (a->shape_ != e.shapeA || b->shape_ != e.shapeB) continue;
        if (e.isExit()) {
            const bool known = a->touching_.size() <= b->touching_.size() ? find(*a, b->handle()) : find(*b, a->handle());
            if (known) EndPair(*a, *b, trigger);
            continue;
        }
        const bool rebuiltA = a->rebuilt_ == steps_, rebuiltB = b->rebuilt_ == steps_;
        const Handle ha = a->handle(), hb = b->handle();
        const Side sa{&e, true}, sb{&e, false};
        if (!rebuiltA && !rebuiltB) {
            // The common case, without looking the pair up: as the simulation reports it.
            // Most stays are between crates and floors that nobody listens to.
            if (e.isStay() && !Listened(*a) && !Listened(*b)) continue;
            const int hook = (e.isEnter() ? kEnter : kStay) | (trigger ? 4 : 0);
            if (e.isEnter()) {
                a->touching_.push_back({hb, trigger, steps_, true});
                b->touching_.push_back({ha, trigger, steps_, false});
            }
            // Side A's handlers may have removed either collider (its exit is then served to
            // the sides that heard the enter) or replaced a shape (the pair is then looked
            // up next step): side B hears nothing more of this pair this step.
            if (Deliver(*a, *b, hook, &sa)) {
                a = static_cast<Collider*>(world_.ResolveComponent(ha));
                b = static_cast<Collider*>(world_.ResolveComponent(hb));
                if (!a || !b || a->physics_ != this || b->physics_ != this || a->shape_ != e.shapeA ||
                    b->shape_ != e.shapeB)
                    continue;
            }
            if (e.isEnter())
                for (auto it = b->touching_.rbegin(); it != b->touching_.rend(); ++it)  // pushed last
                    if (it->other == ha) {
                        it->heard = true;
                        break;
                    }
            Deliver(*b, *a, hook, &sb);
            continue;
        }
        // One side has a new shape: the pair as we know it decides, and each side hears an
        // enter if it has not heard one yet, a stay otherwise.
        Collider::Touching* t = find(*a, hb);
        if (t && t->trigger != trigger) {
            EndPair(*a, *b, t->trigger);
            t = nullptr;
            if (a->physics_ != this || b->physics_ != this || a->shape_ != e.shapeA || b->shape_ != e.shapeB) continue;
        }
        if (!t) {
            a->touching_.push_back({hb, trigger, steps_, false});
            b->touching_.push_back({ha, trigger, steps_, false});
        }
        for (int k = 0; k < 2; ++k) {
            a = static_cast<Collider*>(world_.ResolveComponent(ha));
            b = static_cast<Collider*>(world_.ResolveComponent(hb));
            if (!a || !b || a->physics_ != this || b->physics_ != this || a->shape_ != e.shapeA || b->shape_ != e.shapeB)
                break;
            Collider& self = k == 0 ? *a : *b;
            Collider& other = k == 0 ? *b : *a;
            Collider::Touching* mine = find(self, other.handle());
            if (!mine) break;
            mine->seen = steps_;
            const int hook = (mine->heard ? kStay : kEnter) | (trigger ? 4 : 0);
            mine->heard = true;
            Deliver(self, other, hook, k == 0 ? &sa : &sb);
        }
    }

    // Colliders with a new shape this step: their pairs not reported again have ended.
    std::vector<Handle> later;
    const std::vector<Handle> rebuilt = std::move(rebuilt_);
    rebuilt_.clear();
    for (Handle h : rebuilt) {
        auto* c = static_cast<Collider*>(world_.ResolveComponent(h));
        if (!c || c->physics_ != this) continue;
        if (c->rebuilt_ != steps_) {
            if (c->rebuilt_ > steps_) later.push_back(h);
            continue;
        }
        std::vector<std::pair<Handle, bool>> ended;
        for (const Collider::Touching& t : c->touching_)
            if (t.seen != steps_) ended.emplace_back(t.other, t.trigger);
        for (const auto& [other, trig] : ended) {
            auto* o = static_cast<Collider*>(world_.ResolveComponent(other));
            if (!o || o->physics_ != this || c->physics_ != this) continue;
            if (find(*c, other)) EndPair(*c, *o, trig);
        }
    }
    rebuilt_.insert(rebuilt_.end(), later.begin(), later.end());
    dispatching_ = false;
}

// ---- ropes ----------------------------------------------------------------------------------

void PhysicsSubsystem::StepRopes(float dt) {
    for (std::size_t i = 0; i < ropes_.size(); ++i) ropes_[i]->Advance(*this, dt);
}

// ---- queries ----------------------------------------------------------------------------------

namespace {

QueryFilter FilterOf(int layerMask, bool includeTriggers) {
    QueryFilter f;
    f.layerMask = static_cast<std::uint32_t>(layerMask);
    f.includeTriggers = includeTriggers;
    return f;
}

float RayLength(float maxDistance) {
    if (!(maxDistance > 0.0f)) return 0.0f;
    return std::min(maxDistance, PhysicsSubsystem::kMaxRayLength);
}

}  // namespace

std::optional<ColliderHit> PhysicsSubsystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                                     bool includeTriggers) {
    Flush();
    const float length = RayLength(maxDistance);
    if (length <= 0.0f) return std::nullopt;
    const auto r = physics_.Raycast(origin, direction, length, FilterOf(layerMask, includeTriggers));
    if (!r) return std::nullopt;
    if (Collider* c = ColliderOfTag(r->shapeTag))
        return ColliderHit{c, &c->gameObject(), c->attachedRigidbody(), r->point, r->normal, r->distance};
    // The nearest shape is one whose collider has just left (its body goes at the end of
    // the frame): the next one along the ray counts.
    for (const ColliderHit& h : RaycastAll(origin, direction, maxDistance, layerMask, includeTriggers)) return h;
    return std::nullopt;
}

std::vector<ColliderHit> PhysicsSubsystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                                      bool includeTriggers, const Rigidbody* ignore) {
    Flush();
    std::vector<ColliderHit> out;
    const float length = RayLength(maxDistance);
    if (length <= 0.0f) return out;
    QueryFilter filter = FilterOf(layerMask, includeTriggers);
    if (ignore && ignore->physics_ == this) filter.ignoreBody = ignore->body_;
    for (const RaycastHit& r : physics_.RaycastAll(origin, direction, length, filter)) {
        Collider* c = ColliderOfTag(r.shapeTag);
        if (!c) continue;
        out.push_back({c, &c->gameObject(), c->attachedRigidbody(), r.point, r.normal, r.distance});
    }
    return out;
}

std::vector<Collider*> PhysicsSubsystem::OverlapSphere(Vec3 centre, float radius, int layerMask, bool includeTriggers) {
    Flush();
    std::vector<Collider*> out;
    for (const OverlapHit& h : physics_.SphereOverlap(centre, radius, FilterOf(layerMask, includeTriggers)))
        if (Collider* c = ColliderOfTag(h.shapeTag); c && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    return out;
}

}  // namespace engine

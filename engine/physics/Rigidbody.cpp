/*
 * Passes calls on the component through to its body in the physics world, which may not exist yet.
 * Writes made while the body waits to be built go through Defer into a queue, and Replay hands
 * that queue to the world once there is a body. Reads cannot wait, so they make the subsystem
 * flush first. With no subsystem joined, velocities are kept in the component, pushes are dropped
 * and poses come from the transform.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSubsystem.h"

namespace engine {

// The order matters: the flush may give body_ its value, so it is tested only afterwards. Apply
// then hands over the public fields, so a mass assigned just before AddForce already counts for
// that push.
PhysicsWorld* Rigidbody::Ready() {
    if (!physics_) return nullptr;
    if (pending_) physics_->Flush();
    if (!body_) return nullptr;
    physics_->Apply(*this);
    return &physics_->physicsWorld();
}

// Unlike Ready, this does not call Apply, so a read leaves changed fields for later.
PhysicsWorld* Rigidbody::ReadyConst() const {
    if (!physics_) return nullptr;
    if (pending_) physics_->Flush();  // a read must see the body as it will be
    return body_ ? &physics_->physicsWorld() : nullptr;
}

// False has two meanings: the body is built, or the component never joined. Callers then go on to
// Ready, which tells them apart by returning null for the second.
bool Rigidbody::Defer(const Deferred& d) {
    if (!physics_ || !pending_) return false;
    deferred_.push_back(d);
    return true;
}

Vec3 Rigidbody::velocity() const {
    const PhysicsWorld* w = ReadyConst();
    return w ? w->Velocity(body_) : pendingVelocity_;
}
// While pending, the write is queued with the pushes so their order survives. Without physics only
// the last value is kept, in pendingVelocity_.
void Rigidbody::SetVelocity(Vec3 v) {
    if (Defer(Deferred::Of(Deferred::Kind::Velocity, ForceMode::Force, v))) return;
    if (PhysicsWorld* w = Ready()) w->SetVelocity(body_, v);
    else pendingVelocity_ = v;
}
Vec3 Rigidbody::angularVelocity() const {
    const PhysicsWorld* w = ReadyConst();
    return w ? w->AngularVelocity(body_) : pendingAngularVelocity_;
}
void Rigidbody::SetAngularVelocity(Vec3 av) {
    if (Defer(Deferred::Of(Deferred::Kind::AngularVelocity, ForceMode::Force, av))) return;
    if (PhysicsWorld* w = Ready()) w->SetAngularVelocity(body_, av);
    else pendingAngularVelocity_ = av;
}
Vec3 Rigidbody::position() const {
    const PhysicsWorld* w = ReadyConst();
    return w ? w->Position(body_) : transform().position();
}
Quat Rigidbody::rotation() const {
    const PhysicsWorld* w = ReadyConst();
    return w ? w->Rotation(body_) : transform().rotation();
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (Defer(Deferred::Of(Deferred::Kind::Force, mode, force))) return;
    if (PhysicsWorld* w = Ready()) w->AddForce(body_, force, mode);
}
void Rigidbody::AddRelativeForce(Vec3 force, ForceMode mode) {
    // The force is turned to world axes now, with the transform's rotation, because asking the
    // body would force the flush that queueing avoids. Later turns do not redirect it.
    if (Defer(Deferred::Of(Deferred::Kind::Force, mode, transform().rotation() * force))) return;
    if (PhysicsWorld* w = Ready()) w->AddForce(body_, w->Rotation(body_) * force, mode);
}
void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    if (Defer(Deferred::Of(Deferred::Kind::ForceAtPosition, mode, force, worldPoint))) return;
    if (PhysicsWorld* w = Ready()) w->AddForceAtPosition(body_, force, worldPoint, mode);
}
void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (Defer(Deferred::Of(Deferred::Kind::Torque, mode, torque))) return;
    if (PhysicsWorld* w = Ready()) w->AddTorque(body_, torque, mode);
}
void Rigidbody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
    // The centre travels in slot a, where other kinds keep their force; b stays unused.
    if (Defer(Deferred::Of(Deferred::Kind::Explosion, mode, centre, Vec3{}, force, radius, upwardsModifier))) return;
    if (PhysicsWorld* w = Ready()) w->AddExplosionForce(body_, force, centre, radius, upwardsModifier, mode);
}

// Velocities set before joining go first, as they are older than anything queued. Queue order
// changes the result: on a 2 kg body, velocity 1 m/s then an impulse of 2 along it gives 2 m/s,
// but the reverse gives 1, since the write overwrites the push.
void Rigidbody::Replay(PhysicsWorld& w) {
    if (pendingVelocity_ != Vec3{}) w.SetVelocity(body_, pendingVelocity_);
    if (pendingAngularVelocity_ != Vec3{}) w.SetAngularVelocity(body_, pendingAngularVelocity_);
    pendingVelocity_ = pendingAngularVelocity_ = {};
    for (const Deferred& d : deferred_) {
        switch (d.kind) {
            case Deferred::Kind::Force: w.AddForce(body_, d.a, d.mode); break;
            case Deferred::Kind::ForceAtPosition: w.AddForceAtPosition(body_, d.a, d.b, d.mode); break;
            case Deferred::Kind::Torque: w.AddTorque(body_, d.a, d.mode); break;
            case Deferred::Kind::Explosion: w.AddExplosionForce(body_, d.force, d.a, d.radius, d.upwards, d.mode); break;
            case Deferred::Kind::Velocity: w.SetVelocity(body_, d.a); break;
            case Deferred::Kind::AngularVelocity: w.SetAngularVelocity(body_, d.a); break;
            case Deferred::Kind::Sleep: w.Sleep(body_); break;
            case Deferred::Kind::WakeUp: w.WakeUp(body_); break;
        }
    }
    deferred_.clear();
}

void Rigidbody::MovePosition(Vec3 p) {
    // Only the first call for a target fills in the other half and registers the mover. A later
    // call must not, or it would undo a rotation already given to MoveRotation.
    if (!hasMoveTarget_) {
        moveRotation_ = rotation();
        if (physics_) physics_->AddMover(*this);
    }
    movePosition_ = p;
    hasMoveTarget_ = true;
}
void Rigidbody::MoveRotation(Quat q) {
    if (!hasMoveTarget_) {
        movePosition_ = position();
        if (physics_) physics_->AddMover(*this);
    }
    moveRotation_ = q.normalized();
    hasMoveTarget_ = true;
}

void Rigidbody::Sleep() {
    if (Defer(Deferred::Of(Deferred::Kind::Sleep))) return;
    if (PhysicsWorld* w = Ready()) w->Sleep(body_);
}
void Rigidbody::WakeUp() {
    if (Defer(Deferred::Of(Deferred::Kind::WakeUp))) return;
    if (PhysicsWorld* w = Ready()) w->WakeUp(body_);
}
bool Rigidbody::IsSleeping() const {
    const PhysicsWorld* w = ReadyConst();
    return w && w->IsSleeping(body_);
}

BodyId Rigidbody::body() {
    // Called for its side effect of building the body; body_ has to be read after it.
    Ready();
    return body_;
}

void Rigidbody::OnActivate() {
    // In a world without the subsystem physics_ stays null, and the fallbacks above apply.
    if (auto* p = gameObject().world().Get<PhysicsSubsystem>()) p->Join(*this);
}

void Rigidbody::OnDeactivate() {
    if (physics_) physics_->Leave(*this);
    // Were this left set, the first move after reactivation would skip AddMover and keep a stale
    // other half.
    hasMoveTarget_ = false;
    deferred_.clear();  // pushes on a body that never came to be
}

namespace {

// The bit is a template parameter, so the lambdas need no captures. Clearing touches that bit
// alone: constraints 5 (X and Z) with bit 4 switched off becomes 1.
template <int Bit>
void FreezeProperty(TypeInfo<Rigidbody>& t, const char* name) {
    t.Property(
        name, [](const Rigidbody& r) { return (r.constraints & Bit) != 0; },
        [](Rigidbody& r, bool on) { r.constraints = on ? (r.constraints | Bit) : (r.constraints & ~Bit); });
}

}  // namespace

void Rigidbody::Describe(TypeInfo<Rigidbody>& t) {
    namespace C = RigidbodyConstraints;
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Field("collisionDetection", &Rigidbody::collisionDetection);
    FreezeProperty<C::FreezePositionX>(t, "freezePositionX");
    FreezeProperty<C::FreezePositionY>(t, "freezePositionY");
    FreezeProperty<C::FreezePositionZ>(t, "freezePositionZ");
    FreezeProperty<C::FreezeRotationX>(t, "freezeRotationX");
    FreezeProperty<C::FreezeRotationY>(t, "freezeRotationY");
    FreezeProperty<C::FreezeRotationZ>(t, "freezeRotationZ");
    // Registered through the accessors, not as fields, so a velocity loaded before joining lands
    // in pendingVelocity_.
    t.Property("velocity", [](const Rigidbody& r) { return r.velocity(); }, [](Rigidbody& r, Vec3 v) { r.SetVelocity(v); })
        .Property("angularVelocity", [](const Rigidbody& r) { return r.angularVelocity(); },
                  [](Rigidbody& r, Vec3 v) { r.SetAngularVelocity(v); })
        .Op("AddForce", &Rigidbody::AddForce)
        .Op("AddRelativeForce", &Rigidbody::AddRelativeForce)
        .Op("AddForceAtPosition", &Rigidbody::AddForceAtPosition)
        .Op("AddTorque", &Rigidbody::AddTorque)
        .Op("AddExplosionForce", &Rigidbody::AddExplosionForce)
        .Op("MovePosition", &Rigidbody::MovePosition)
        .Op("MoveRotation", &Rigidbody::MoveRotation)
        .Op("Sleep", &Rigidbody::Sleep)
        .Op("WakeUp", &Rigidbody::WakeUp)
        .Op("IsSleeping", &Rigidbody::IsSleeping);
}

}  // namespace engine

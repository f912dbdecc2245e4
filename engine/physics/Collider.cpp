/*
 * Joins a collider to its world's physics when it is activated and takes it out again on
 * deactivation.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// The body is looked up from its handle on every call rather than kept as a pointer.
Rigidbody* Collider::attachedRigidbody() const {
    if (!physics_ || !host_) return nullptr;
    return static_cast<Rigidbody*>(gameObject().world().ResolveComponent(host_));
}

void Collider::OnActivate() {
    if (auto* p = gameObject().world().Get<PhysicsSubsystem>()) p->Join(*this);
}

void Collider::OnDeactivate() {
    // Null when no join took place, for example because the world has no PhysicsSubsystem.
    if (physics_) physics_->Leave(*this);
}

void Collider::Describe(TypeInfo<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center).Field("material", &Collider::material);
}

}  // namespace engine

/*
 * Forwards scene queries to the physics subsystem of the current world, so callers need no
 * reference to either. With no current world or no physics subsystem, queries return an empty
 * result, which a caller cannot tell from finding nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/core/World.h"

namespace engine {

PhysicsSubsystem* Physics::Current() {
    World* w = World::Current();
    // The lookup runs on every call and nothing is cached, so queries follow a change of current
    // world.
    return w ? w->Get<PhysicsSubsystem>() : nullptr;
}

std::optional<ColliderHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                            bool includeTriggers) {
    PhysicsSubsystem* p = Current();
    return p ? p->Raycast(origin, direction, maxDistance, layerMask, includeTriggers) : std::nullopt;
}

std::vector<ColliderHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                             bool includeTriggers, const Rigidbody* ignore) {
    PhysicsSubsystem* p = Current();
    return p ? p->RaycastAll(origin, direction, maxDistance, layerMask, includeTriggers, ignore)
             : std::vector<ColliderHit>{};
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 centre, float radius, int layerMask, bool includeTriggers) {
    PhysicsSubsystem* p = Current();
    return p ? p->OverlapSphere(centre, radius, layerMask, includeTriggers) : std::vector<Collider*>{};
}

}  // namespace engine

/*
 * Makes physics available to a World in two steps: component types and their enums go into the
 * type registry, then a PhysicsSubsystem is attached to the World. Registration has to come first,
 * because the subsystem's constructor looks these types up to list the components whose collision
 * hooks dispatch can skip, and leaves out those it doesn't find.
 */
#include "engine/physics/PhysicsModule.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/ParticleRope.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsComponents() {
    // Enum names first: the types below read them as they register.
    DescribeEnum<ForceMode>({"Force", "Impulse", "VelocityChange", "Acceleration"});
    DescribeEnum<CollisionDetectionMode>({"Discrete", "Continuous"});
    DescribeEnum<CapsuleDirection>({"X", "Y", "Z"});
    DescribeEnum<RopeEnd>({"First", "Last"});
    Types().Register<Rigidbody>("Rigidbody");
    Types().Register<BoxCollider>("BoxCollider");
    Types().Register<SphereCollider>("SphereCollider");
    Types().Register<CapsuleCollider>("CapsuleCollider");
    Types().Register<MeshCollider>("MeshCollider");
    Types().Register<ParticleRope>("ParticleRope");
}

PhysicsSubsystem& InstallPhysics(World& world) {
    if (PhysicsSubsystem* existing = world.Get<PhysicsSubsystem>()) return *existing;
    PhysicsSubsystem& physics = world.AddSubsystem(std::make_unique<PhysicsSubsystem>(world));
    world.ForEachObject(false, [&](GameObject& o) {
        // Join queues a body or collider to be built at the next Flush, so a collider visited
        // before the Rigidbody above it still ends up on that body.
        for (Rigidbody* c : o.GetComponents<Rigidbody>())
            if (c->isActiveAndEnabled()) physics.Join(*c);
        for (Collider* c : o.GetComponents<Collider>())
            if (c->isActiveAndEnabled()) physics.Join(*c);
        for (ParticleRope* c : o.GetComponents<ParticleRope>())
            if (c->isActiveAndEnabled()) physics.Join(*c);
    });
    return physics;
}

}  // namespace engine

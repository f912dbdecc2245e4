#pragma once
// The physics module's two entry points, called once by whoever builds the World:
// component types into the registry, and the subsystem into a World (before its first
// scene load, so that the scene's bodies and colliders find it as they activate).
namespace engine {

class PhysicsSubsystem;
class World;

/// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and ParticleRope,
/// by those names, and the enums they use. Calling it again is harmless.
void RegisterPhysicsComponents();

/// Adds the physics subsystem to `world`, or returns the one it has. Installed while a
/// scene is in play, it takes in the components already running.
PhysicsSubsystem& InstallPhysics(World& world);

}  // namespace engine

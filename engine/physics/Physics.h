#pragma once
// Queries for game code on the current World's physics (World::Current()), like
// `Physics::Raycast(origin, Vec3::up() * -1.0f)`. Without a World or a physics subsystem
// they find nothing. See PhysicsSubsystem for what each returns.
#include <optional>
#include <vector>

#include "engine/physics/PhysicsSubsystem.h"

namespace engine {

class Physics {
public:
    static constexpr int AllLayers = PhysicsSubsystem::kAllLayers;
    /// "No limit" for a ray (cut at PhysicsSubsystem::kMaxRayLength metres).
    static constexpr float Infinity = PhysicsSubsystem::kMaxRayLength;

    static std::optional<ColliderHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = Infinity,
                                              int layerMask = AllLayers, bool includeTriggers = false);
    static std::vector<ColliderHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = Infinity,
                                               int layerMask = AllLayers, bool includeTriggers = false,
                                               const Rigidbody* ignore = nullptr);
    static std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, int layerMask = AllLayers,
                                                bool includeTriggers = false);
    /// The current World's physics subsystem, or null.
    static PhysicsSubsystem* Current();
};

}  // namespace engine

#pragma once
// A hole carved in the navigation mesh around an object: a box or an upright cylinder,
// widened by the agent radius of the mesh. The hole is there while the component runs with
// `carving` on, and closes when it is disabled, removed, its object deactivated or
// destroyed, or `carving` turned off; changes show in the mesh at the next navigation
// stage. When the object moves, turns or scales so that some point of the shape is more
// than `moveThreshold` from where it was carved, the hole is carved again at the new spot.
//
// A box is turned about +Y with the object; an object tilted more than 1 degree off upright
// carves the upright box that bounds its shape instead. Agents' own avoidance sees only
// other agents: an obstacle with `carving` off has no effect on them.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavId.h"

namespace engine {

class NavSubsystem;

enum class NavObstacleShape { Cylinder, Box };

/// The world-space shape an obstacle carves, from its fields and its object's transform.
struct NavObstacleFootprint {
    bool cylinder = false;
    Vec3 centre;        ///< box: centre; cylinder: bottom centre
    Vec3 halfExtents;   ///< box only
    float yawDeg = 0;   ///< box only, about +Y as Quat::AngleAxis turns
    float radius = 0;   ///< cylinder only
    float height = 0;   ///< cylinder only
    /// An upper bound on how far any point of the shape moves from `other` to this.
    float Displacement(const NavObstacleFootprint& other) const;
};

class NavMeshObstacle final : public Component {
public:
    NavObstacleShape shape = NavObstacleShape::Box;
    Vec3 center;              ///< local space, metres before scaling: centre of the box or the cylinder
    Vec3 size = Vec3::one();  ///< box size, local space
    float radius = 0.5f;      ///< cylinder, scaled by the larger of the object's x and z scale
    float height = 2.0f;      ///< cylinder, scaled by the object's y scale
    bool carving = true;
    float moveThreshold = 0.1f;  ///< metres a carved shape may move before it is carved again

    NavObstacleFootprint Footprint() const;
    bool isCarved() const { return bool(id_); }  ///< a hole is in the mesh (or goes in at the next stage)

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<NavMeshObstacle>& t);

private:
    friend class NavSubsystem;
    NavSubsystem* nav_ = nullptr;  ///< set while the component runs
    ObstacleId id_;
    NavObstacleFootprint carved_;  ///< the shape of the hole in the mesh
    std::uint32_t seenChange_ = 0; ///< the transform's change count when the shape was last checked
    /// The fields the shape was last checked with; while they and the transform stay as
    /// they were, the shape cannot have moved and is not worked out again.
    struct Checked {
        NavObstacleShape shape;
        Vec3 center, size;
        float radius, height, moveThreshold;
        bool operator==(const Checked&) const = default;
    };
    Checked checked_{};
    bool hasChecked_ = false;
    bool failed_ = false;          ///< the mesh refused this shape; not retried until it changes
};

}  // namespace engine

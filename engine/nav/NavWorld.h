#pragma once
// One scene's navigation: a tile-cached mesh baked from the static level, a crowd of agents
// steered over it, and obstacles carved into it at run time.
//
// Ordering: obstacle changes and agent requests made during a frame take effect in the next
// Update, which first brings the carved mesh up to date, then replans agents whose path ran
// over a changed tile, then advances the crowd by dt. Two worlds built from the same input
// and driven by the same calls give bit-identical results.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavId.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class NavWorld;

/// Either a world or the reason there is none.
struct NavBuildResult {
    std::unique_ptr<NavWorld> world;
    std::string error;  ///< empty on success
    NavBuildStats stats;
    explicit operator bool() const { return world != nullptr; }
};

class NavWorld {
public:
    /// Bakes the mesh. Never throws for bad input: a failure comes back as a message that
    /// names the mesh, triangle or setting at fault.
    static NavBuildResult Build(const NavGeometry& geometry, const NavBuildSettings& settings);

    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    const NavBuildSettings& Settings() const;

    /// Advances the world by `dt` seconds of game time; dt <= 0 still applies obstacle changes.
    void Update(float dt);
    const NavUpdateStats& LastUpdateStats() const;

    // --- agents -------------------------------------------------------------------------
    /// Places an agent on the mesh point nearest `position`. None when the crowd is full or
    /// no mesh lies within the nearest-point search box; `why` then says which.
    AgentId AddAgent(Vec3 position, const AgentParams& params, std::string* why = nullptr);
    bool RemoveAgent(AgentId id);  ///< false for an id that is already invalid
    bool IsValid(AgentId id) const;
    /// Sends the agent towards the mesh point nearest `destination`; when that point cannot
    /// be reached it goes as near as it can. False for an invalid id or no mesh in reach.
    bool SetDestination(AgentId id, Vec3 destination);
    /// Forgets the destination; the agent slows down and stays where it ends up.
    bool ClearDestination(AgentId id);
    /// A stopped agent keeps its destination and path but does not move; its velocity is 0.
    bool Stop(AgentId id);
    bool Resume(AgentId id);
    bool SetParams(AgentId id, const AgentParams& params);
    bool SetSpeed(AgentId id, float speed);
    /// Moves the agent at once to the mesh point nearest `position`, keeping its destination.
    bool Warp(AgentId id, Vec3 position);
    /// Replaces the agent's current velocity (metres per second; the vertical part is
    /// dropped). Steering goes on from it in the next Update, changing it by at most the
    /// agent's acceleration, so it lasts only as long as it is set again each frame.
    /// False for an invalid id, a stopped agent or a non-finite velocity.
    bool SetVelocity(AgentId id, Vec3 velocity);

    // Queries read zero / false for an invalid id.
    Vec3 Position(AgentId id) const;
    Vec3 Velocity(AgentId id) const;  ///< metres per second
    AgentParams Params(AgentId id) const;
    bool IsStopped(AgentId id) const;
    std::optional<Vec3> Destination(AgentId id) const;  ///< as requested, before snapping
    /// Along the path to its end: 0 without a destination, infinity while the first path is
    /// still being planned.
    float RemainingDistance(AgentId id) const;
    /// True once a path (possibly partial) is being followed for the current destination.
    bool HasPath(AgentId id) const;
    /// True while a new path for the current destination is still being planned.
    bool PathPending(AgentId id) const;
    int AgentCount() const;

    // --- obstacles ----------------------------------------------------------------------
    // Shapes are the obstacle's own; they are widened by the agent radius when carved.
    // The hole appears (or closes) in the next Update. None when the world is full.
    ObstacleId AddCylinderObstacle(Vec3 base, float radius, float height);  ///< base: bottom centre
    /// yRotationDeg turns the box about +Y exactly as Quat::AngleAxis(yRotationDeg, up) does.
    ObstacleId AddBoxObstacle(Vec3 centre, Vec3 halfExtents, float yRotationDeg);
    bool RemoveObstacle(ObstacleId id);
    bool IsValid(ObstacleId id) const;
    int ObstacleCount() const;

    // --- queries ------------------------------------------------------------------------
    /// Nearest point on the mesh within `maxDistance` metres of `position`, if any.
    std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance) const;
    /// Walks a straight line from the mesh point under `from` towards `to` along the surface.
    NavRaycastHit Raycast(Vec3 from, Vec3 to) const;

    struct Impl;

private:
    friend struct NavWorldAccess;  // engine/nav/NavRawAccess.h: tests and benches only
    explicit NavWorld(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

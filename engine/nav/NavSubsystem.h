#pragma once
// The scene's navigation as the frame loop sees it: the mesh baked at each scene load from
// the geometry sources, the crowd of NavMeshAgent components and the holes of
// NavMeshObstacle components. Installed once per World by InstallNavigation
// (engine/nav/Navigation.h); components reach it through World::Get<NavSubsystem>().
//
// Ordering, per scene load: the old scene's mesh is dropped before its objects go (their
// agents and obstacles leave a crowd that is no longer there); the new objects activate
// (their agents and obstacles wait); then the mesh is baked, obstacles are carved, and the
// waiting agents join in activation order with their destinations. Long-lived agents move
// on to the new mesh at their current transform positions.
//
// Per frame (stage 6, `UpdateAgents`): obstacle changes (activation, carving, moves past
// their threshold), agent field changes and warps go in, the crowd advances by the frame's
// game time, then every agent's transform takes the crowd's position (and turns toward
// its velocity when `updateRotation`), in the order the agents joined.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class Component;
class NavMeshAgent;
class NavMeshObstacle;
class NavWorld;
class World;

class NavSubsystem final : public Subsystem {
public:
    /// Adds the static level's triangles for a bake; called in the order sources were added.
    using GeometrySource = std::function<void(World&, NavGeometry&)>;

    /// Reads the "navigation" settings of the world's project, reporting bad keys to
    /// World::errors(). NavStatic boxes are the first geometry source.
    explicit NavSubsystem(World& world);
    ~NavSubsystem() override;
    NavSubsystem(const NavSubsystem&) = delete;
    NavSubsystem& operator=(const NavSubsystem&) = delete;

    void AddGeometrySource(GeometrySource source);
    const NavBuildSettings& settings() const { return settings_; }

    /// Drops the mesh and bakes it again from every source now (done at each scene load);
    /// running agents and obstacles carry over to the new mesh. False when there is no
    /// mesh afterwards: no geometry, or the build failed (reported to World::errors()).
    bool Bake();
    /// The static level's triangles from every source, as the next bake would read them.
    NavGeometry CollectGeometry() const;
    /// The current mesh and crowd; null before the first bake, when the scene has no
    /// navigation geometry, or after a failed bake.
    NavWorld* navWorld() const { return nav_.get(); }
    const NavBuildStats& lastBuildStats() const { return buildStats_; }

    /// Nearest point on the mesh within `maxDistance` metres; none without a mesh.
    std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance) const;

    void UpdateAgents(World& world, float dt) override;
    void SceneUnloading(World& world) override;
    void SceneLoaded(World& world) override;

    // Called by the components as they start and stop running.
    void Join(NavMeshAgent& agent);
    void Leave(NavMeshAgent& agent);
    void Join(NavMeshObstacle& obstacle);
    void Leave(NavMeshObstacle& obstacle);

private:
    void Report(const Component& c, const std::string& field, const std::string& message);
    void Drop();
    AgentParams CheckedParams(NavMeshAgent& a);
    void Place(NavMeshAgent& a);
    void Carve(NavMeshObstacle& o);
    void SyncObstacle(NavMeshObstacle& o);
    void SyncAgent(NavMeshAgent& a);
    void WriteTransform(NavMeshAgent& a, float dt);

    World& world_;
    NavBuildSettings settings_;
    std::vector<GeometrySource> sources_;
    std::unique_ptr<NavWorld> nav_;
    NavBuildStats buildStats_;
    /// Running components in the order they started; each is removed when it stops, so
    /// these never point at a freed component.
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
};

}  // namespace engine

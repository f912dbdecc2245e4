#pragma once
// An object that walks the navigation mesh: one agent of the scene's crowd, which moves
// the object's transform in the frame's navigation stage (after sequences and delayed
// calls, before late steps).
//
// It joins the crowd when it activates, at the mesh point nearest its transform; one that
// activates before the scene's mesh is baked joins right after the bake. Disabling it (or
// deactivating its object) takes it out of the crowd and leaves the transform alone; on
// again it joins at wherever the transform is then, keeping its destination and stopped
// flag. Field changes (speed, radius, ...) reach the crowd at the next navigation stage.
//
// Moving the transform by code while the agent runs: a move of more than kWarpDistance
// from where the agent last put it is a warp to the new spot (its destination kept);
// smaller moves are overwritten by the crowd's position.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavId.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class NavSubsystem;
class NavWorld;

class NavMeshAgent final : public Component {
public:
    /// Metres: larger moves of the transform by code are warps (see above).
    static constexpr float kWarpDistance = 0.05f;
    /// Metres per second: below this horizontal speed the agent does not turn (the
    /// direction of a near-zero velocity is noise).
    static constexpr float kTurnMinSpeed = 0.1f;

    float speed = 3.5f;             ///< top speed, metres per second, >= 0
    float angularSpeed = 120.0f;    ///< degrees per second the transform turns toward the velocity
    float acceleration = 8.0f;      ///< metres per second squared, >= 0
    float stoppingDistance = 0.0f;  ///< metres along the path short of the destination where it halts
    float radius = 0.5f;            ///< metres, > 0: how far other agents keep off
    float height = 2.0f;            ///< metres, > 0
    bool updateRotation = true;     ///< turn the transform toward the velocity

    /// Sends the agent toward the mesh point nearest `target` (the nearest reachable point
    /// when that cannot be reached). True when a path was requested now; false when the
    /// target lies off any mesh in reach or is not finite (the old destination stays), or
    /// when the agent is not in the crowd yet: it is then remembered and requested when
    /// the agent joins.
    bool SetDestination(Vec3 target);
    /// Moves the agent and its transform at once to the mesh point nearest `position`,
    /// keeping its destination. False (nothing moved) when it is not in the crowd or no
    /// mesh lies in reach.
    bool Warp(Vec3 position);
    /// Forgets the destination; the agent slows down and stays where it ends up.
    void ResetPath();

    /// The requested destination, or the transform's position when there is none.
    Vec3 destination() const;
    /// A stopped agent keeps its destination and path but does not move.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);
    /// Metres per second; zero out of the crowd or while stopped.
    Vec3 velocity() const;
    /// Overrides the velocity for one navigation stage; steering then takes over again
    /// with the agent's acceleration (set it every frame to drive the agent by hand).
    void SetVelocity(Vec3 v);
    /// Metres along the path to its end: 0 without a destination, infinity while the path
    /// is being planned or the agent is not in the crowd.
    float remainingDistance() const;
    bool hasPath() const;      ///< a path (maybe partial) is being followed for the destination
    bool pathPending() const;  ///< a path for the destination is still being planned
    bool isOnNavMesh() const { return bool(id_); }  ///< in the crowd, on the mesh

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<NavMeshAgent>& t);

private:
    friend class NavSubsystem;
    AgentParams Params() const;
    NavWorld* Crowd() const;  ///< the crowd while the agent is in it

    NavSubsystem* nav_ = nullptr;  ///< set while the agent is active (in the crowd or waiting)
    AgentId id_;                   ///< none while waiting for a mesh
    bool stopped_ = false;
    bool hasDestination_ = false;
    Vec3 destination_;             ///< as requested
    AgentParams applied_;          ///< parameters the crowd has
    Vec3 placedAt_;                ///< world position the agent last gave its transform
    std::uint32_t placedChange_ = 0;  ///< the transform's change count right after that
};

}  // namespace engine

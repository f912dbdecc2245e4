/*
 * Forwards each call on the agent to the NavWorld that simulates it, and keeps the requested
 * destination and stopped flag here so that they outlast time spent out of the crowd. Crowd() is
 * the gate: it gives null until the agent has both a subsystem and an id, and each caller then
 * falls back to a stored or neutral value. Activation and deactivation hand the component to
 * NavSubsystem, which shares its private state.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/nav/NavWorld.h"

namespace engine {

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

AgentParams NavMeshAgent::Params() const {
    AgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.angularSpeed = angularSpeed;
    p.stoppingDistance = stoppingDistance;
    return p;
}

// A waiting agent has nav_ but no id_, so both are tested; navWorld() may itself give null, which
// is why callers test the result.
NavWorld* NavMeshAgent::Crowd() const { return nav_ && id_ ? nav_->navWorld() : nullptr; }

void NavMeshAgent::OnActivate() {
    if (NavSubsystem* nav = gameObject().world().Get<NavSubsystem>()) nav->Join(*this);
}

void NavMeshAgent::OnDeactivate() {
    if (nav_) nav_->Leave(*this);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    // Checked before anything is stored, so a NaN or infinite target cannot become the remembered
    // destination of a waiting agent either.
    if (!Finite(target)) return false;
    if (NavWorld* w = Crowd()) {
        // The crowd is asked first and the fields change only on success; otherwise destination()
        // would report a target the crowd had refused.
        if (!w->SetDestination(id_, target)) return false;
        destination_ = target;
        hasDestination_ = true;
        return true;
    }
    destination_ = target;
    hasDestination_ = true;
    return false;
}

bool NavMeshAgent::Warp(Vec3 position) {
    NavWorld* w = Crowd();
    if (!w || !w->Warp(id_, position)) return false;
    Transform& t = transform();
    // The crowd's position is read back because it can differ from the requested one. The change
    // count is taken after SetPosition, so that this move is not mistaken for one made by other
    // code.
    t.SetPosition(w->Position(id_));
    placedAt_ = t.position();
    placedChange_ = t.changeCount();
    return true;
}

void NavMeshAgent::ResetPath() {
    // Cleared even out of the crowd, so a remembered destination is dropped too. destination_
    // keeps its old value, which counts only while this flag is set.
    hasDestination_ = false;
    if (NavWorld* w = Crowd()) w->ClearDestination(id_);
}

Vec3 NavMeshAgent::destination() const { return hasDestination_ ? destination_ : transform().position(); }

void NavMeshAgent::SetStopped(bool stopped) {
    // Stored whether or not there is a crowd, so a waiting agent does not lose the request.
    stopped_ = stopped;
    if (NavWorld* w = Crowd()) stopped ? w->Stop(id_) : w->Resume(id_);
}

Vec3 NavMeshAgent::velocity() const {
    NavWorld* w = Crowd();
    return w ? w->Velocity(id_) : Vec3{};
}

void NavMeshAgent::SetVelocity(Vec3 v) {
    // Out of the crowd the velocity is dropped, not remembered as a destination would be.
    if (NavWorld* w = Crowd()) w->SetVelocity(id_, v);
}

float NavMeshAgent::remainingDistance() const {
    if (NavWorld* w = Crowd()) return w->RemainingDistance(id_);
    // Infinity keeps a waiting agent with a destination from looking as if it had arrived; with no
    // destination there is nothing left to travel.
    return hasDestination_ ? std::numeric_limits<float>::infinity() : 0.0f;
}

bool NavMeshAgent::hasPath() const {
    NavWorld* w = Crowd();
    return w && w->HasPath(id_);
}

bool NavMeshAgent::pathPending() const {
    NavWorld* w = Crowd();
    // False for a destination remembered out of the crowd, although remainingDistance() is then
    // infinite.
    return w && w->PathPending(id_);
}

void NavMeshAgent::Describe(TypeInfo<NavMeshAgent>& t) {
    // Destination, stop and velocity go through their setters so that writes reach the crowd. The
    // destination property discards the result; the SetDestination op exposes the method itself.
    t.Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Property("destination", [](const NavMeshAgent& a) { return a.destination(); },
                  [](NavMeshAgent& a, Vec3 v) { a.SetDestination(v); })
        .Property("isStopped", [](const NavMeshAgent& a) { return a.isStopped(); },
                  [](NavMeshAgent& a, bool s) { a.SetStopped(s); })
        .Property("velocity", [](const NavMeshAgent& a) { return a.velocity(); },
                  [](NavMeshAgent& a, Vec3 v) { a.SetVelocity(v); })
        .Property("remainingDistance", [](const NavMeshAgent& a) { return a.remainingDistance(); })
        .Property("hasPath", [](const NavMeshAgent& a) { return a.hasPath(); })
        .Property("pathPending", [](const NavMeshAgent& a) { return a.pathPending(); })
        .Property("isOnNavMesh", [](const NavMeshAgent& a) { return a.isOnNavMesh(); })
        .Op("SetDestination", &NavMeshAgent::SetDestination)
        .Op("Warp", &NavMeshAgent::Warp)
        .Op("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine

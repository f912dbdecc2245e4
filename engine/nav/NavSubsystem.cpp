/*
 * Keeps the scene's baked mesh and carries component state into it and crowd results back to the
 * transforms. Components are linked in both directions: the lists here point at them, and their
 * `nav_` and `id_` point back, so joining, leaving and dropping the mesh must keep both sides in
 * step. An empty `id_` marks a component that waits for a mesh or was refused by it. Destination,
 * stop state and parameters stay on the component, which lets a new bake replay them into a fresh
 * crowd.
 */
#include "engine/nav/NavSubsystem.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavProjectSettings.h"
#include "engine/nav/NavStatic.h"
#include "engine/nav/NavWorld.h"

namespace engine {

namespace {

// SyncAgent compares after CheckedParams has put non-finite fields back, since a NaN is unequal
// even to itself and would count as a change in each frame.
bool SameParams(const AgentParams& a, const AgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.speed == b.speed && a.acceleration == b.acceleration &&
           a.angularSpeed == b.angularSpeed && a.stoppingDistance == b.stoppingDistance;
}

std::string SceneFile(const World& w) {
    return w.activeScene().empty() ? std::string("-") : "scenes/" + w.activeScene() + ".json";
}

}  // namespace

NavSubsystem::NavSubsystem(World& world) : world_(world) {
    std::vector<ContentError> errors;
    settings_ = ReadNavigationSettings(world.project(), errors);
    for (const ContentError& e : errors) {
        spdlog::error("{}", e.Format());
        world.errors().push_back(e.Format());
    }
    sources_.push_back(&AddNavStaticBoxes);
}

NavSubsystem::~NavSubsystem() {
    // The world frees its objects before its subsystems; anything still listed here only
    // loses its link.
    for (NavMeshAgent* a : agents_) {
        a->nav_ = nullptr;
        a->id_ = {};
    }
    for (NavMeshObstacle* o : obstacles_) {
        o->nav_ = nullptr;
        o->id_ = {};
    }
}

void NavSubsystem::AddGeometrySource(GeometrySource source) { sources_.push_back(std::move(source)); }

void NavSubsystem::Report(const Component& c, const std::string& field, const std::string& message) {
    const ContentError e{SceneFile(world_), world_.PathOf(c.gameObject()), field, message};
    spdlog::error("{}", e.Format());
    world_.errors().push_back(e.Format());
}

std::optional<Vec3> NavSubsystem::SamplePosition(Vec3 position, float maxDistance) const {
    return nav_ ? nav_->SamplePosition(position, maxDistance) : std::nullopt;
}

// ---- the mesh ------------------------------------------------------------------------------

void NavSubsystem::Drop() {
    // The crowd and the obstacles die with the world, so ids are cleared without removing them one
    // by one. An id kept past this point could name a slot of the next mesh. The components stay
    // in the lists, which is how Bake finds them again.
    nav_.reset();
    for (NavMeshAgent* a : agents_) a->id_ = {};
    for (NavMeshObstacle* o : obstacles_) {
        o->id_ = {};
        // The next mesh starts with its full budget of pieces, so a refused shape gets another
        // try.
        o->failed_ = false;
    }
}

NavGeometry NavSubsystem::CollectGeometry() const {
    NavGeometry geometry;
    for (const GeometrySource& source : sources_) source(world_, geometry);
    return geometry;
}

bool NavSubsystem::Bake() {
    // Dropping first means that a bake that fails leaves no mesh, rather than the old one under a
    // changed level.
    Drop();
    NavGeometry geometry = CollectGeometry();
    if (geometry.Meshes().empty()) {
        // Menus and other scenes without a level have no mesh; agents there simply wait.
        if (!agents_.empty()) {
            const ContentError e{SceneFile(world_), "-", "navigation",
                                 fmt::format("no navigation geometry (NavStatic) in the scene; {} agent(s) wait "
                                             "for a mesh",
                                             agents_.size())};
            spdlog::warn("{}", e.Format());
            world_.errors().push_back(e.Format());
        }
        // No build ran, so the figures of the previous mesh must not linger in lastBuildStats().
        buildStats_ = {};
        return false;
    }
    NavBuildResult built = NavWorld::Build(geometry, settings_);
    // Stored before the success test, so the figures of a failed build can be read too.
    buildStats_ = built.stats;
    if (!built) {
        const ContentError e{SceneFile(world_), "-", "navigation",
                             "the navigation mesh could not be baked: " + built.error};
        spdlog::error("{}", e.Format());
        world_.errors().push_back(e.Format());
        return false;
    }
    // Has to come before the loops below: Carve and Place return at once while `nav_` is null.
    nav_ = std::move(built.world);
    spdlog::debug("navigation: {} x {} tiles, {} polygons in {:.1f} ms", buildStats_.tilesX, buildStats_.tilesZ,
                  buildStats_.polygons, buildStats_.buildMs);
    // Holes first, so that the waiting agents' first paths already go round them.
    for (NavMeshObstacle* o : obstacles_) Carve(*o);
    // A step of zero seconds rebuilds the carved tiles without advancing the crowd. Without it the
    // holes would stay queued until the first frame and agents would be placed on floor that is
    // about to go.
    nav_->Update(0);
    for (NavMeshAgent* a : agents_) Place(*a);
    return true;
}

void NavSubsystem::SceneUnloading(World&) { Drop(); }
void NavSubsystem::SceneLoaded(World&) { Bake(); }

// ---- agents ------------------------------------------------------------------------------

void NavSubsystem::Join(NavMeshAgent& a) {
    // Keeps a repeated call from listing the component twice.
    if (a.nav_ == this) return;
    a.nav_ = this;
    a.id_ = {};
    agents_.push_back(&a);
    if (nav_) Place(a);
}

void NavSubsystem::Leave(NavMeshAgent& a) {
    if (a.nav_ != this) return;
    // After a drop `nav_` is null, so leaving during a scene change merely unlinks the component.
    if (nav_ && a.id_) nav_->RemoveAgent(a.id_);
    a.id_ = {};
    a.nav_ = nullptr;
    std::erase(agents_, &a);
}

AgentParams NavSubsystem::CheckedParams(NavMeshAgent& a) {
    // A field out of range is reported and set back to the value the crowd has (the
    // default before the agent first joined).
    struct Check {
        const char* name;
        float NavMeshAgent::*field;
        float AgentParams::*applied;
        bool positive;  ///< > 0, else >= 0
    };
    static constexpr Check kChecks[] = {
        {"speed", &NavMeshAgent::speed, &AgentParams::speed, false},
        {"acceleration", &NavMeshAgent::acceleration, &AgentParams::acceleration, false},
        {"stoppingDistance", &NavMeshAgent::stoppingDistance, &AgentParams::stoppingDistance, false},
        {"radius", &NavMeshAgent::radius, &AgentParams::radius, true},
        {"height", &NavMeshAgent::height, &AgentParams::height, true},
    };
    const AgentParams& good = a.applied_;
    for (const Check& c : kChecks) {
        const float v = a.*c.field;
        // Zero passes for speed, acceleration and stopping distance, but not for radius or height.
        // NaN and infinity fail for all five.
        if (std::isfinite(v) && (c.positive ? v > 0 : v >= 0)) continue;
        Report(a, std::string("NavMeshAgent.") + c.name,
               fmt::format("{} must be {}; keeping {}", v, c.positive ? "> 0" : ">= 0", good.*c.applied));
        // Writing the good value back also keeps the same mistake from being reported again in the
        // next frame.
        a.*c.field = good.*c.applied;
    }
    // Negative values pass here; WriteTransform treats them as zero, so the agent does not turn.
    if (!std::isfinite(a.angularSpeed)) {
        Report(a, "NavMeshAgent.angularSpeed",
               fmt::format("{} must be a finite number; keeping {}", a.angularSpeed, good.angularSpeed));
        a.angularSpeed = good.angularSpeed;
    }
    return a.Params();
}

void NavSubsystem::Place(NavMeshAgent& a) {
    if (!nav_) return;
    const AgentParams params = CheckedParams(a);
    Transform& t = a.transform();
    std::string why;
    // The crowd snaps the agent to the nearest mesh point, which may differ from the transform;
    // the next WriteTransform closes the gap.
    a.id_ = nav_->AddAgent(t.position(), params, &why);
    if (!a.id_) {
        // It waits for the next bake or its next activation.
        Report(a, "NavMeshAgent", "cannot join the crowd: " + why);
        return;
    }
    // Set only once the crowd has accepted the agent, so CheckedParams falls back on values that
    // worked.
    a.applied_ = params;
    // A new crowd entry knows neither stop state nor destination, so both are replayed from the
    // component.
    if (a.stopped_) nav_->Stop(a.id_);
    if (a.hasDestination_ && !nav_->SetDestination(a.id_, a.destination_)) {
        const Vec3 d = a.destination_;
        Report(a, "NavMeshAgent.destination",
               fmt::format("no navigation mesh in reach of ({}, {}, {}); the destination is dropped", d.x, d.y, d.z));
        a.hasDestination_ = false;
    }
    // Noting the present transform keeps the next SyncAgent from taking it for a move by game
    // code.
    a.placedAt_ = t.position();
    a.placedChange_ = t.changeCount();
}

void NavSubsystem::SyncAgent(NavMeshAgent& a) {
    const AgentParams params = CheckedParams(a);
    if (!SameParams(params, a.applied_)) {
        nav_->SetParams(a.id_, params);
        a.applied_ = params;
    }
    Transform& t = a.transform();
    if (t.changeCount() != a.placedChange_) {
        // Game code moved the object (or its parent) since the last stage.
        const Vec3 now = t.position();
        // A shift up to kWarpDistance is not passed on. Recording it as `placedAt_` lets
        // WriteTransform see that the crowd's position differs and pull the object back.
        if (Distance(now, a.placedAt_) > NavMeshAgent::kWarpDistance) nav_->Warp(a.id_, now);
        a.placedAt_ = now;
        a.placedChange_ = t.changeCount();
    }
}

void NavSubsystem::WriteTransform(NavMeshAgent& a, float dt) {
    if (a.gameObject().destroying()) return;
    Transform& t = a.transform();
    const Vec3 p = nav_->Position(a.id_);
    // An agent that stands still and was not touched gets no write, so its change count stays as
    // it was.
    const bool move = !(p == a.placedAt_ && t.changeCount() == a.placedChange_);
    // The turn does not depend on the position: worked out first, both go in as one change
    // (an officer's whole subtree is walked once instead of twice).
    bool turn = false;
    Quat next;
    if (a.updateRotation && dt > 0) {
        Vec3 v = nav_->Velocity(a.id_);
        // Flattened so that walking up a slope does not tilt the object.
        v.y = 0;
        // Below this speed the direction is too unsteady to face and may be zero, so the agent
        // keeps its heading.
        if (v.lengthSquared() > NavMeshAgent::kTurnMinSpeed * NavMeshAgent::kTurnMinSpeed) {
            const Quat want = Quat::LookRotation(v, Vec3::up());
            const Quat now = t.rotation();
            // At 120 degrees per second and a frame of 1/60 s the turn is at most 2 degrees.
            next = Quat::RotateTowards(now, want, std::max(0.0f, a.angularSpeed) * dt);
            turn = !(next == now);
        }
    }
    if (move && turn) t.SetPositionAndRotation(p, next);
    else if (move) t.SetPosition(p);
    else if (turn) t.SetRotation(next);
    // Read after the write, so the stored count includes it and SyncAgent does not mistake it for
    // a move by game code.
    a.placedAt_ = t.position();
    a.placedChange_ = t.changeCount();
}

// ---- obstacles ------------------------------------------------------------------------------

void NavSubsystem::Join(NavMeshObstacle& o) {
    if (o.nav_ == this) return;
    o.nav_ = this;
    o.id_ = {};
    o.failed_ = false;
    obstacles_.push_back(&o);
    if (nav_) Carve(o);
}

void NavSubsystem::Leave(NavMeshObstacle& o) {
    if (o.nav_ != this) return;
    if (nav_ && o.id_) nav_->RemoveObstacle(o.id_);
    o.id_ = {};
    o.nav_ = nullptr;
    std::erase(obstacles_, &o);
}

void NavSubsystem::Carve(NavMeshObstacle& o) {
    // An obstacle holds one carving at a time; the old id must be released and cleared before
    // carving again.
    if (!nav_ || !o.carving || o.id_ || o.failed_) return;
    const NavObstacleFootprint f = o.Footprint();
    o.id_ = f.cylinder ? nav_->AddCylinderObstacle(f.centre, f.radius, f.height)
                       : nav_->AddBoxObstacle(f.centre, f.halfExtents, f.yawDeg);
    o.carved_ = f;
    if (!o.id_) {
        // Not retried every frame: only when carving is switched on again or it restarts.
        o.failed_ = true;
        Report(o, "NavMeshObstacle",
               fmt::format("cannot carve: the shape is not finite and non-negative, or the mesh already holds "
                           "maxObstacles ({}) pieces",
                           settings_.maxObstacles));
    }
}

void NavSubsystem::SyncObstacle(NavMeshObstacle& o) {
    if (!o.carving) {
        if (o.id_) nav_->RemoveObstacle(o.id_);
        o.id_ = {};
        // Switching carving off forgets the refusal, so switching it on again retries.
        o.failed_ = false;
        return;
    }
    if (o.failed_) return;
    if (!o.id_) {
        Carve(o);
        return;
    }
    const NavMeshObstacle::Checked now{o.shape, o.center, o.size, o.radius, o.height, o.moveThreshold};
    const std::uint32_t change = o.transform().changeCount();
    // Compares the transform's count and the shape fields first, so an obstacle at rest costs no
    // footprint calculation.
    if (o.hasChecked_ && change == o.seenChange_ && now == o.checked_) return;
    o.hasChecked_ = true;
    o.seenChange_ = change;
    o.checked_ = now;
    // Measured against the footprint that was carved, not last frame's, so slow drift adds up: at
    // 0.2 per frame and a threshold of 0.5, the third frame (0.6) carves anew.
    if (o.Footprint().Displacement(o.carved_) > std::max(0.0f, o.moveThreshold)) {
        // Removing first gives the pieces back to the budget before the new ones are counted. Both
        // requests go in with the same Update, before the crowd moves.
        nav_->RemoveObstacle(o.id_);
        o.id_ = {};
        Carve(o);
    }
}

// ---- the frame ---------------------------------------------------------------------------------

void NavSubsystem::UpdateAgents(World&, float dt) {
    if (!nav_) return;
    // Nothing below runs game code, so the lists cannot change while they are walked.
    for (NavMeshObstacle* o : obstacles_) SyncObstacle(*o);
    for (NavMeshAgent* a : agents_)
        if (a->id_) SyncAgent(*a);
    // Queued holes, warps and parameter changes must be in by now: this call rebuilds the mesh
    // first and then moves the agents.
    nav_->Update(dt);
    for (NavMeshAgent* a : agents_)
        if (a->id_) WriteTransform(*a, dt);
}

}  // namespace engine

/*
 * Runs agents and carved obstacles on a Detour mesh, tile cache and crowd, all addressed through
 * slot ids. Adding or removing an obstacle only queues it; Update feeds the queue to the tile
 * cache, replans agents whose polygons changed, sets braking speeds, steps the crowd, then puts
 * stopped agents back and relocates those left without floor. Calls on agents reach the crowd
 * entry directly, but paths are searched during Update, so a new destination is pending at first.
 * The Agent record, not the crowd entry, is the lasting source for destination and parameters,
 * because warps and relocations discard the entry and create another.
 */
#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/nav/NavRawAccess.h"
#include "engine/nav/detail/NavMeshBuilder.h"
#include "engine/nav/detail/NavSlots.h"
#include "engine/nav/detail/ObstacleShapes.h"
#include "engine/nav/detail/TileMeshProcess.h"

namespace engine {

using nav::ObstaclePiece;

namespace {

// Fixed queue sizes inside dtTileCache (1.5.1): requests beyond 64 between two updates are
// refused, and tiles beyond 64 touched by one round of requests are silently not rebuilt.
// Obstacle changes are therefore fed to it in rounds that stay within both.
constexpr int kCacheMaxRequests = 64;
constexpr int kCacheMaxUpdate = 64;
// Length of the tile list the library keeps per obstacle; tiles beyond it would be left out of the
// rebuild.
constexpr int kMaxTouchedTiles = DT_MAX_TOUCHED_TILES;
constexpr int kQueryNodes = 2048;
// Bounds the corners in RemainingDistance and the polygons in Raycast; longer results are cut off.
constexpr int kMaxStraightPath = 256;

// Crowd steering: neighbours and walls within 12 radii are considered, the corridor is
// shortcut by visibility up to 30 radii ahead (the library's suggested ranges).
constexpr float kCollisionRangeRadii = 12.0f;
// An agent of radius 0.5 m considers neighbours within 6 m and shortcuts its corridor up to 15 m
// ahead.
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kSeparationWeight = 2.0f;
constexpr unsigned char kUpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE |
                                       DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

// Detour allocates these objects with its own allocator, so they must go back through its matching
// free functions, not `delete`.
struct CrowdDeleter {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

Vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }
void ToArray(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Stops NaN and infinity before they reach the crowd, where they would spread into positions. The
// angular speed need only be finite, since the crowd is not given it.
bool ValidParams(const AgentParams& p) {
    auto ok = [](float v) { return std::isfinite(v) && v >= 0; };
    return ok(p.radius) && p.radius > 0 && ok(p.height) && p.height > 0 && ok(p.speed) && ok(p.acceleration) &&
           std::isfinite(p.angularSpeed) && ok(p.stoppingDistance);
}

// The maximum speed comes separately because stopping and braking lower it while the agent's own
// speed stays on record. Avoidance type 0 and filter type 0 are the slots that Build configures.
dtCrowdAgentParams CrowdParams(const AgentParams& p, float maxSpeed) {
    dtCrowdAgentParams c{};
    c.radius = p.radius;
    c.height = p.height;
    c.maxAcceleration = p.acceleration;
    c.maxSpeed = maxSpeed;
    c.collisionQueryRange = p.radius * kCollisionRangeRadii;
    c.pathOptimizationRange = p.radius * kPathOptimizationRadii;
    c.separationWeight = kSeparationWeight;
    c.updateFlags = kUpdateFlags;
    c.obstacleAvoidanceType = 0;
    c.queryFilterType = 0;
    return c;
}

bool IsPending(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
// The two waiting states count as pending and as following: by then Detour has set a quick first
// corridor, which the agent walks while the full search runs.
bool IsFollowing(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_VALID || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

struct NavWorld::Impl {
    struct Agent {
        int crowdIndex = -1;
        AgentParams params;
        bool stopped = false;
        bool holding = false;         ///< within stopping distance of the destination
        // Infinity stands for no cap, so the smaller value in EffectiveSpeed is then the agent's
        // own speed.
        float speedCap = std::numeric_limits<float>::infinity();  ///< braking towards the stopping distance
        bool hasDestination = false;
        bool hadPath = false;         ///< a path for the current destination has been followed
        Vec3 destination;             ///< as requested
        // A value of -1 equals no valid speed and so forces the next ApplySpeed through.
        float appliedSpeed = -1;      ///< max speed last handed to the crowd
    };
    struct Obstacle {
        std::vector<ObstaclePiece> pieces;
        std::vector<dtObstacleRef> refs;  ///< one per piece once submitted; 0 = touches no tile
        bool submitted = false;
    };

    NavBuildSettings settings;
    // Declared before the query and the crowd, which point into it: members are destroyed in
    // reverse order, so the mesh outlives both.
    nav::NavMeshData mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    nav::NavSlots<AgentId, Agent> agents;
    nav::NavSlots<ObstacleId, Obstacle> obstacles;
    std::vector<ObstacleId> pendingAdds;        ///< in call order
    // Holds cache references rather than ids, because the obstacle's slot is already gone when the
    // flush runs.
    std::vector<dtObstacleRef> pendingRemoves;  ///< in call order
    // Pieces of current obstacles, queued ones included; this is the count held against
    // maxObstacles.
    int livePieces = 0;
    NavUpdateStats stats;
    struct Held {
        int crowdIndex;
        float pos[3];
    };
    std::vector<Held> held;  ///< scratch for Update: stopped agents and where they stand

    // --- mesh lookups -----------------------------------------------------------------

    /// Nearest mesh point: first in the crowd's small placement box, then in the generous one.
    dtPolyRef Nearest(Vec3 p, float* out) const {
        if (!Finite(p)) return 0;
        float pos[3], ext[3];
        ToArray(p, pos);
        dtPolyRef ref = 0;
        // The small box covers few polygons, so a point on or near the mesh is found cheaply. An
        // empty box is not a failure: the reference simply stays 0, Detour's null value.
        query->findNearestPoly(pos, crowd->getQueryHalfExtents(), &filter, &ref, out);
        if (ref) return ref;
        ToArray(settings.nearestSearchHalfExtents, ext);
        query->findNearestPoly(pos, ext, &filter, &ref, out);
        return ref;
    }

    // --- agents -----------------------------------------------------------------------

    const dtCrowdAgent* CrowdAgent(const Agent& a) const { return crowd->getAgent(a.crowdIndex); }
    dtCrowdAgent* EditableAgent(const Agent& a) { return crowd->getEditableAgent(a.crowdIndex); }

    float EffectiveSpeed(const Agent& a) const {
        // Stopping or holding wins over the cap. With speed 3.5 and a cap of 2 the agent gets 2.
        return (a.stopped || a.holding) ? 0.0f : std::min(a.params.speed, a.speedCap);
    }

    void ApplySpeed(Agent& a) {
        const float s = EffectiveSpeed(a);
        // Update calls this for each agent, so an unchanged speed is not handed over again. Only
        // the speed is compared; a caller that changes other parameters must reset `appliedSpeed`
        // first.
        if (s == a.appliedSpeed) return;
        const dtCrowdAgentParams cp = CrowdParams(a.params, s);
        crowd->updateAgentParameters(a.crowdIndex, &cp);
        a.appliedSpeed = s;
    }

    bool RequestTarget(Agent& a) {
        float pt[3];
        const dtPolyRef ref = Nearest(a.destination, pt);
        if (!ref) return false;
        // The crowd gets the point snapped to the mesh, while `destination` keeps the requested
        // one, so a later replan snaps afresh to the mesh of that moment. This call only files the
        // request; the search happens in the crowd's update.
        return crowd->requestMoveTarget(a.crowdIndex, ref, pt);
    }

    /// Puts the agent's crowd entry at `pos` (on the mesh), keeping its destination.
    bool Place(Agent& a, const float* pos) {
        // Detour has no call to teleport an agent, so the entry is removed and added again, which
        // also clears its corridor and velocity. The index may change, so do not keep an old one
        // or an old agent pointer across this call.
        if (a.crowdIndex >= 0) crowd->removeAgent(a.crowdIndex);
        const dtCrowdAgentParams cp = CrowdParams(a.params, EffectiveSpeed(a));
        a.crowdIndex = crowd->addAgent(pos, &cp);
        a.appliedSpeed = EffectiveSpeed(a);
        a.hadPath = false;
        if (a.crowdIndex < 0) return false;
        // The new entry has no target, so the destination is requested again; if no mesh lies
        // within reach of it any more, it is forgotten.
        if (a.hasDestination && !RequestTarget(a)) a.hasDestination = false;
        return true;
    }

    /// Remaining distance from the corners the crowd steers by; exact when the path ends
    /// within them, otherwise infinity (farther than any stopping distance).
    float CornerDistance(const dtCrowdAgent& ag) const {
        if (ag.ncorners == 0) {
            // The crowd drops the last corner once the agent is within 1 cm of it.
            return ag.targetState == DT_CROWDAGENT_TARGET_VALID ? 0.0f : std::numeric_limits<float>::infinity();
        }
        // The crowd looks just a few corners ahead. Unless the last of them is the end of the
        // path, the sum would be too short.
        if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return std::numeric_limits<float>::infinity();
        // With 3 m to the first corner and 4 m from there to the last, the result is 7 m.
        float d = dtVdist(ag.npos, &ag.cornerVerts[0]);
        for (int i = 1; i < ag.ncorners; ++i) d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
        return d;
    }

    // --- obstacles --------------------------------------------------------------------

    /// One round of obstacle requests the tile cache can take without dropping any.
    struct Round {
        // Distinct tiles touched by the requests so far; each takes one place in the cache's
        // update queue however many pieces share it.
        std::vector<dtCompressedTileRef> tiles;
        int requests = 0;
    };

    void RunCacheToCompletion(Round& round) {
        if (round.requests == 0) return;
        // The loop is bounded at 66 calls, so a cache that keeps reporting work cannot hang the
        // frame.
        bool upToDate = false;
        // One tile per update call, plus one call that only takes the requests in.
        for (int guard = 0; !upToDate && guard < kCacheMaxUpdate + 2; ++guard) {
            const dtStatus st = mesh.tileCache->update(0.0f, mesh.navMesh.get(), &upToDate);
            if (dtStatusFailed(st)) ++stats.failures;
        }
        stats.tileRebuilds += int(round.tiles.size());
        // An empty round lets the caller carry on filling the same object.
        round = {};
    }

    /// Makes room in the round for a request touching `touched`, running the cache first
    /// when the request would overflow either of its queues.
    void Admit(Round& round, const dtCompressedTileRef* touched, int n) {
        // Tiles already in the round cost nothing more. With 62 listed and a piece touching 4, of
        // which 1 is listed, 62 + 3 = 65 exceeds 64 and the cache runs first.
        int fresh = 0;
        for (int i = 0; i < n; ++i)
            if (std::find(round.tiles.begin(), round.tiles.end(), touched[i]) == round.tiles.end()) ++fresh;
        if (round.requests + 1 > kCacheMaxRequests || int(round.tiles.size()) + fresh > kCacheMaxUpdate) {
            RunCacheToCompletion(round);
        }
        // Looked up again rather than reusing the count above, because running the cache empties
        // the list and makes the request's tiles new once more.
        for (int i = 0; i < n; ++i)
            if (std::find(round.tiles.begin(), round.tiles.end(), touched[i]) == round.tiles.end())
                round.tiles.push_back(touched[i]);
        ++round.requests;
    }

    // What `pos` and `size` mean depends on the kind: a position with radius and height in x and y
    // for a cylinder, the minimum and maximum corners for a box, centre and half extents for an
    // oriented box.
    dtStatus SubmitPiece(const ObstaclePiece& p, dtObstacleRef* ref) {
        float a[3], b[3];
        ToArray(p.pos, a);
        ToArray(p.size, b);
        switch (p.kind) {
            case ObstaclePiece::Kind::Cylinder: return mesh.tileCache->addObstacle(a, b[0], b[1], ref);
            case ObstaclePiece::Kind::Box: return mesh.tileCache->addBoxObstacle(a, b, ref);
            case ObstaclePiece::Kind::OrientedBox: return mesh.tileCache->addBoxObstacle(a, b, p.yRadians, ref);
        }
        return DT_FAILURE;
    }

    /// Hands every pending change to the tile cache and rebuilds what they touch.
    /// Returns whether any tile changed.
    bool FlushObstacles() {
        if (pendingAdds.empty() && pendingRemoves.empty()) return false;
        const int rebuildsBefore = stats.tileRebuilds;
        Round round;
        // Removals go in before additions, so slots in the cache can come free for the new pieces.
        for (dtObstacleRef ref : pendingRemoves) {
            const dtTileCacheObstacle* ob = mesh.tileCache->getObstacleByRef(ref);
            if (!ob) continue;
            // Room is made before the request is filed, because a tile left out of a full update
            // queue would keep its old hole.
            Admit(round, ob->touched, ob->ntouched);
            dtStatus st = mesh.tileCache->removeObstacle(ref);
            if (dtStatusFailed(st)) {
                RunCacheToCompletion(round);
                st = mesh.tileCache->removeObstacle(ref);
            }
            if (dtStatusFailed(st)) ++stats.failures;
            ++stats.obstacleRequests;
        }
        pendingRemoves.clear();
        for (ObstacleId id : pendingAdds) {
            Obstacle* o = obstacles.Get(id);
            if (!o) continue;
            // A zero stays for a piece that touches no tile or is refused, and RemoveObstacle
            // skips it.
            o->refs.assign(o->pieces.size(), 0);
            for (std::size_t i = 0; i < o->pieces.size(); ++i) {
                const ObstaclePiece& p = o->pieces[i];
                float bmin[3], bmax[3];
                ToArray(p.boundsMin, bmin);
                ToArray(p.boundsMax, bmax);
                dtCompressedTileRef touched[kMaxTouchedTiles];
                int n = 0;
                mesh.tileCache->queryTiles(bmin, bmax, touched, &n, kMaxTouchedTiles);
                // A piece over no tile would never finish processing, and once removed its
                // slot would never return to the cache: keep it out of the cache entirely.
                if (n == 0) continue;
                Admit(round, touched, n);
                dtStatus st = SubmitPiece(p, &o->refs[i]);
                if (dtStatusFailed(st)) {
                    // The cache's own slots for removed pieces free up only once processed.
                    RunCacheToCompletion(round);
                    // Running the cache emptied the round, so the piece must be entered again.
                    // Otherwise the next run would see no requests and return without processing
                    // it.
                    Admit(round, touched, n);
                    st = SubmitPiece(p, &o->refs[i]);
                }
                if (dtStatusFailed(st)) {
                    o->refs[i] = 0;
                    ++stats.failures;
                }
                ++stats.obstacleRequests;
            }
            // From here RemoveObstacle has to go through the cache instead of just cancelling the
            // queued add.
            o->submitted = true;
        }
        pendingAdds.clear();
        // Runs the last, partly filled round; its pieces would otherwise not be carved in this
        // update.
        RunCacheToCompletion(round);
        // Changes that touched no tile leave the count as it was, which spares the agents a
        // needless replan.
        return stats.tileRebuilds != rebuildsBefore;
    }

    /// After tiles were rebuilt: polygon ids in them changed, so agents whose corridor or
    /// target ran over them get a fresh path (the crowd only checks a few polygons ahead,
    /// and it drops a target it cannot find again within its small placement box). Agents
    /// on a partial path replan too, as the change may have opened the way.
    void ReplanAfterMeshChange() {
        const dtNavMesh& nm = *mesh.navMesh;
        agents.ForEach([&](AgentId, Agent& a) {
            if (!a.hasDestination || a.crowdIndex < 0) return;
            const dtCrowdAgent* ag = CrowdAgent(a);
            // Agents in the invalid state are left to RelocateInvalidAgents, where Place requests
            // their target again.
            if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return;
            bool stale = ag->partial || !nm.isValidPolyRef(ag->targetRef);
            const dtPolyRef* path = ag->corridor.getPath();
            // Rebuilding a tile changes the salt inside its polygon references, so an old
            // reference fails this check even where the floor looks the same. The whole corridor
            // is walked, not just its start.
            for (int i = 0; !stale && i < ag->corridor.getPathCount(); ++i) stale = !nm.isValidPolyRef(path[i]);
            if (!stale) return;
            if (RequestTarget(a)) ++stats.replans;
        });
    }

    /// Agents the crowd gave up on because a fresh hole swallowed their polygon are put
    /// back on the nearest floor, as far as the generous search box reaches.
    void RelocateInvalidAgents() {
        agents.ForEach([&](AgentId, Agent& a) {
            const dtCrowdAgent* ag = a.crowdIndex >= 0 ? CrowdAgent(a) : nullptr;
            // The crowd sets this state during its own update, which is why this method runs after
            // the step and not next to the replanning.
            if (!ag || ag->state != DT_CROWDAGENT_STATE_INVALID) return;
            float pt[3];
            if (!Nearest(ToVec(ag->npos), pt)) return;
            // Place keeps the destination, so the agent sets off again from its new spot. One with
            // no floor in reach is tried again after the next mesh change.
            if (Place(a, pt)) ++stats.relocated;
        });
    }
};

// --- construction ---------------------------------------------------------------------

NavWorld::NavWorld(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because deleting it needs the full type.
NavWorld::~NavWorld() = default;

NavBuildResult NavWorld::Build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    NavBuildResult result;
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    result.error = nav::BuildNavMesh(geometry, settings, impl->mesh, result.stats);
    // Each stage runs only while the error text is empty, so the first failure falls through to
    // the timing at the end, and the result carries an error and no world.
    if (result.error.empty()) {
        impl->query.reset(dtAllocNavMeshQuery());
        if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.navMesh.get(), kQueryNodes))) {
            result.error = "out of memory for the navigation query";
        }
    }
    if (result.error.empty()) {
        impl->crowd.reset(dtAllocCrowd());
        // Detour derives the crowd's small placement box from this radius, so it is kept at 0.1 m
        // or more; a radius of zero would leave the box empty.
        if (!impl->crowd ||
            !impl->crowd->init(settings.maxAgents, std::max(settings.agentRadius, 0.1f), impl->mesh.navMesh.get())) {
            result.error = fmt::format("out of memory for a crowd of {} agents", settings.maxAgents);
        }
    }
    if (result.error.empty()) {
        // This filter and the crowd's filter 0 must accept the same polygons, or Nearest could
        // pick a target that the crowd refuses to walk on.
        impl->filter.setIncludeFlags(nav::kNavFlagWalk);
        impl->filter.setExcludeFlags(0);
        impl->crowd->getEditableFilter(0)->setIncludeFlags(nav::kNavFlagWalk);
        // Medium-quality velocity sampling: 5 directions, 2 rings, 2 refinements.
        dtObstacleAvoidanceParams oa = *impl->crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 2;
        // The changes were made to a copy and take effect only when written back to slot 0, the
        // one CrowdParams selects.
        impl->crowd->setObstacleAvoidanceParams(0, &oa);
        // `impl` is empty after this line; the steps below must not use it.
        result.world.reset(new NavWorld(std::move(impl)));
    }
    result.stats.buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

const NavBuildSettings& NavWorld::Settings() const { return impl_->settings; }
const NavUpdateStats& NavWorld::LastUpdateStats() const { return impl_->stats; }

// --- frame ----------------------------------------------------------------------------

void NavWorld::Update(float dt) {
    Impl& m = *impl_;
    // The figures cover a single call, so they are cleared even when nothing is pending.
    m.stats = {};
    const bool meshChanged = m.FlushObstacles();
    // Runs before the crowd's step, so the new requests are taken up in this update and the crowd
    // does not first meet the outdated references.
    if (meshChanged) m.ReplanAfterMeshChange();

    // Stopped agents are held where they stand. An agent with a stopping distance brakes
    // with its own acceleration so as to halt that far from the end of its path:
    // v = sqrt(2 a (remaining - stopping distance)).
    std::vector<Impl::Held>& held = m.held;
    held.clear();
    m.agents.ForEach([&](AgentId, Impl::Agent& a) {
        const dtCrowdAgent* ag = m.CrowdAgent(a);
        if (!ag) return;
        // Holding and the cap are worked out afresh in each update, so an agent pushed away from
        // its stopping distance starts walking again.
        a.holding = false;
        a.speedCap = std::numeric_limits<float>::infinity();
        if (a.hasDestination && a.params.stoppingDistance > 0) {
            const float beyond = m.CornerDistance(*ag) - a.params.stoppingDistance;
            a.holding = beyond <= 0;
            // With acceleration 8, stopping distance 1 and 1.25 m to go, the cap is sqrt(2 * 8 *
            // 0.25) = 2 m/s. At 5 m it is 8 m/s and does not limit an agent of speed 3.5. An
            // unknown distance is infinite and leaves the cap off.
            if (!a.holding && std::isfinite(beyond)) a.speedCap = std::sqrt(2 * a.params.acceleration * beyond);
        }
        m.ApplySpeed(a);
        if (a.stopped) {
            // The position is copied, since the crowd's step may change the one in its entry.
            Impl::Held h{a.crowdIndex, {}};
            dtVcopy(h.pos, ag->npos);
            held.push_back(h);
        }
    });

    // A zero, negative or non-finite step moves nobody, though the obstacle changes above have
    // still been applied.
    if (std::isfinite(dt) && dt > 0) m.crowd->update(dt, nullptr);

    // Others may have pushed a stopped agent while resolving overlaps: put it back.
    for (const Impl::Held& h : held) {
        dtCrowdAgent* ag = m.crowd->getEditableAgent(h.crowdIndex);
        if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!dtVequal(ag->npos, h.pos)) {
            // The corridor has to move along with the position, or its first polygon would no
            // longer be the one under the agent.
            ag->corridor.movePosition(h.pos, m.query.get(), &m.filter);
            dtVcopy(ag->npos, h.pos);
        }
        // Cleared so that the next step, and the avoidance of neighbours, see an agent at rest.
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
    }
    if (meshChanged) m.RelocateInvalidAgents();
    // Records that a path was followed. HasPath relies on it to stay true while a later request
    // for a moved destination waits to be taken up.
    m.agents.ForEach([&](AgentId, Impl::Agent& a) {
        const dtCrowdAgent* ag = m.CrowdAgent(a);
        if (ag && a.hasDestination && IsFollowing(ag->targetState)) a.hadPath = true;
    });
}

// --- agents ---------------------------------------------------------------------------

AgentId NavWorld::AddAgent(Vec3 position, const AgentParams& params, std::string* why) {
    Impl& m = *impl_;
    auto fail = [&](std::string msg) {
        if (why) *why = std::move(msg);
        return AgentId{};
    };
    if (!ValidParams(params)) {
        return fail("agent parameters out of range: radius and height must be > 0; speed, acceleration "
                    "and stopping distance >= 0");
    }
    // Tested before the mesh lookup, so the caller learns the real reason instead of a bare
    // refusal by the crowd.
    if (m.agents.Count() >= m.settings.maxAgents) {
        return fail(fmt::format("the crowd is full ({} agents)", m.settings.maxAgents));
    }
    float pt[3];
    if (!m.Nearest(position, pt)) {
        const Vec3 e = m.settings.nearestSearchHalfExtents;
        return fail(fmt::format("no navigation mesh within ({}, {}, {}) m of ({}, {}, {})", e.x, e.y, e.z,
                                position.x, position.y, position.z));
    }
    Impl::Agent a;
    a.params = params;
    // The record enters the slots only after the crowd has accepted it, so a refusal leaves
    // nothing to undo.
    if (!m.Place(a, pt)) return fail("the crowd refused the agent");
    return m.agents.Add(a);
}

bool NavWorld::RemoveAgent(AgentId id) {
    Impl& m = *impl_;
    Impl::Agent* a = m.agents.Get(id);
    if (!a) return false;
    // The crowd entry goes first, while the record still holds its index.
    m.crowd->removeAgent(a->crowdIndex);
    return m.agents.Remove(id);
}

bool NavWorld::IsValid(AgentId id) const { return impl_->agents.Get(id) != nullptr; }
int NavWorld::AgentCount() const { return impl_->agents.Count(); }

bool NavWorld::SetDestination(AgentId id, Vec3 destination) {
    Impl& m = *impl_;
    Impl::Agent* a = m.agents.Get(id);
    if (!a || !Finite(destination)) return false;
    const Vec3 previous = a->destination;
    const bool had = a->hasDestination;
    // RequestTarget reads the destination from the record, so it is written before the outcome is
    // known and put back on failure. The agent then carries on towards its former goal.
    a->destination = destination;
    if (!m.RequestTarget(*a)) {
        a->destination = previous;
        a->hasDestination = had;
        return false;
    }
    a->hasDestination = true;
    return true;
}

bool NavWorld::ClearDestination(AgentId id) {
    Impl& m = *impl_;
    Impl::Agent* a = m.agents.Get(id);
    if (!a) return false;
    m.crowd->resetMoveTarget(a->crowdIndex);
    a->hasDestination = false;
    a->hadPath = false;
    // Braking for the old destination must not slow the agent further. The crowd hears of it at
    // the next Update, which applies the speed again.
    a->holding = false;
    a->speedCap = std::numeric_limits<float>::infinity();
    return true;
}

bool NavWorld::Stop(AgentId id) {
    Impl::Agent* a = impl_->agents.Get(id);
    if (!a) return false;
    a->stopped = true;
    impl_->ApplySpeed(*a);
    // With the maximum speed at zero the crowd would still brake gradually; clearing the velocity
    // halts the agent at once. The destination stays, so Resume continues towards it.
    if (dtCrowdAgent* ag = impl_->EditableAgent(*a)) dtVset(ag->vel, 0, 0, 0);
    return true;
}

bool NavWorld::Resume(AgentId id) {
    Impl::Agent* a = impl_->agents.Get(id);
    if (!a) return false;
    a->stopped = false;
    impl_->ApplySpeed(*a);
    return true;
}

bool NavWorld::SetParams(AgentId id, const AgentParams& params) {
    Impl::Agent* a = impl_->agents.Get(id);
    if (!a || !ValidParams(params)) return false;
    a->params = params;
    a->appliedSpeed = -1;  // radius or acceleration may have changed too
    impl_->ApplySpeed(*a);
    return true;
}

bool NavWorld::SetSpeed(AgentId id, float speed) {
    Impl::Agent* a = impl_->agents.Get(id);
    if (!a || !std::isfinite(speed) || speed < 0) return false;
    // Stored even while the agent is stopped or braking; EffectiveSpeed decides when it shows.
    a->params.speed = speed;
    impl_->ApplySpeed(*a);
    return true;
}

bool NavWorld::Warp(AgentId id, Vec3 position) {
    Impl& m = *impl_;
    Impl::Agent* a = m.agents.Get(id);
    if (!a) return false;
    float pt[3];
    // With no mesh in reach the agent stays where it is and keeps its path.
    if (!m.Nearest(position, pt)) return false;
    // The destination survives the move, but HasPath is false until the crowd has taken up the new
    // request.
    return m.Place(*a, pt);
}

bool NavWorld::SetVelocity(AgentId id, Vec3 velocity) {
    Impl::Agent* a = impl_->agents.Get(id);
    dtCrowdAgent* ag = a ? impl_->EditableAgent(*a) : nullptr;
    // A stopped agent is refused because Update would clear the velocity again.
    if (!ag || a->stopped || !Finite(velocity)) return false;
    // The vertical part is dropped, as the crowd steers in the horizontal plane and takes height
    // from the mesh. The next step accelerates or brakes from this velocity.
    dtVset(ag->vel, velocity.x, 0, velocity.z);
    return true;
}

Vec3 NavWorld::Position(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    const dtCrowdAgent* ag = a ? impl_->CrowdAgent(*a) : nullptr;
    // An unknown id gives the origin, which is also a possible position; use IsValid to tell them
    // apart.
    return ag ? ToVec(ag->npos) : Vec3{};
}

Vec3 NavWorld::Velocity(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    const dtCrowdAgent* ag = a ? impl_->CrowdAgent(*a) : nullptr;
    return ag && !a->stopped ? ToVec(ag->vel) : Vec3{};
}

AgentParams NavWorld::Params(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    return a ? a->params : AgentParams{};
}

bool NavWorld::IsStopped(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    return a && a->stopped;
}

std::optional<Vec3> NavWorld::Destination(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    if (!a || !a->hasDestination) return std::nullopt;
    // Returns the point as requested, not the one snapped to the mesh.
    return a->destination;
}

bool NavWorld::HasPath(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    const dtCrowdAgent* ag = a ? impl_->CrowdAgent(*a) : nullptr;
    if (!ag || !a->hasDestination) return false;
    // A request not yet taken up counts if the agent was already following a path, so changing the
    // destination on the way does not make this flicker to false.
    return IsFollowing(ag->targetState) || (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING && a->hadPath);
}

bool NavWorld::PathPending(AgentId id) const {
    const Impl::Agent* a = impl_->agents.Get(id);
    const dtCrowdAgent* ag = a ? impl_->CrowdAgent(*a) : nullptr;
    // May be true together with HasPath, while an agent walks its first corridor and the full
    // search still runs.
    return ag && a->hasDestination && IsPending(ag->targetState);
}

float NavWorld::RemainingDistance(AgentId id) const {
    const Impl& m = *impl_;
    const Impl::Agent* a = m.agents.Get(id);
    const dtCrowdAgent* ag = a ? m.CrowdAgent(*a) : nullptr;
    if (!ag || !a->hasDestination) return 0.0f;
    // Infinity rather than zero, so an agent whose path is not ready does not look as if it had
    // arrived.
    if (!HasPath(id)) return std::numeric_limits<float>::infinity();
    const dtPathCorridor& c = ag->corridor;
    float pts[kMaxStraightPath * 3];
    int n = 0;
    // Pulls the corridor into straight stretches from the agent's position to the target, without
    // a new path search.
    const dtStatus st = m.query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), pts,
                                                  nullptr, nullptr, &n, kMaxStraightPath);
    // Falls back on the straight line to the target, which cannot be longer than the walk.
    if (dtStatusFailed(st) || n == 0) return dtVdist(ag->npos, c.getTarget());
    float d = dtVdist(ag->npos, pts);
    for (int i = 1; i < n; ++i) d += dtVdist(&pts[(i - 1) * 3], &pts[i * 3]);
    // Past 256 corners the rest is added as a straight line, so the result may come out short but
    // not too long.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) d += dtVdist(&pts[(n - 1) * 3], c.getTarget());
    return d;
}

// --- obstacles ------------------------------------------------------------------------

namespace {
nav::ObstacleWidening Widening(const NavBuildSettings& s, float tileWorld) {
    return {s.agentRadius, s.agentClimb, tileWorld};
}
}  // namespace

ObstacleId NavWorld::AddCylinderObstacle(Vec3 base, float radius, float height) {
    Impl& m = *impl_;
    if (!Finite(base) || !std::isfinite(radius) || !std::isfinite(height) || radius < 0 || height < 0) return {};
    Impl::Obstacle o;
    o.pieces = nav::CylinderPieces(base, radius, height, Widening(m.settings, m.mesh.tileWorldSize));
    // A shape is taken whole or not at all: with 126 pieces held, a limit of 128 and 4 new ones,
    // 130 exceeds the limit and an empty id is returned.
    if (m.livePieces + int(o.pieces.size()) > m.settings.maxObstacles) return {};
    m.livePieces += int(o.pieces.size());
    const ObstacleId id = m.obstacles.Add(std::move(o));
    // The id is valid right away, but the hole appears only at the next Update.
    m.pendingAdds.push_back(id);
    return id;
}

ObstacleId NavWorld::AddBoxObstacle(Vec3 centre, Vec3 halfExtents, float yRotationDeg) {
    Impl& m = *impl_;
    // Zero extents are accepted, while a negative or non-finite value is refused before any piece
    // is made.
    if (!Finite(centre) || !Finite(halfExtents) || !std::isfinite(yRotationDeg) || halfExtents.x < 0 ||
        halfExtents.y < 0 || halfExtents.z < 0) {
        return {};
    }
    Impl::Obstacle o;
    o.pieces = nav::BoxPieces(centre, halfExtents, yRotationDeg, Widening(m.settings, m.mesh.tileWorldSize));
    // Checked before anything is stored, so a refusal changes neither the count nor the queue.
    if (m.livePieces + int(o.pieces.size()) > m.settings.maxObstacles) return {};
    m.livePieces += int(o.pieces.size());
    const ObstacleId id = m.obstacles.Add(std::move(o));
    m.pendingAdds.push_back(id);
    return id;
}

bool NavWorld::RemoveObstacle(ObstacleId id) {
    Impl& m = *impl_;
    Impl::Obstacle* o = m.obstacles.Get(id);
    if (!o) return false;
    // Once submitted, the pieces live in the cache and their removal waits for the next flush;
    // zero references have nothing there to remove.
    if (o->submitted) {
        for (dtObstacleRef r : o->refs)
            if (r) m.pendingRemoves.push_back(r);
    } else {
        // The cache has not seen this obstacle yet, so cancelling the queued add is enough and no
        // tile is rebuilt.
        m.pendingAdds.erase(std::remove(m.pendingAdds.begin(), m.pendingAdds.end(), id), m.pendingAdds.end());
    }
    // Given back at once, so replacing an obstacle within one frame works even when the budget is
    // full.
    m.livePieces -= int(o->pieces.size());
    return m.obstacles.Remove(id);
}

bool NavWorld::IsValid(ObstacleId id) const { return impl_->obstacles.Get(id) != nullptr; }
int NavWorld::ObstacleCount() const { return impl_->obstacles.Count(); }

// --- queries --------------------------------------------------------------------------

std::optional<Vec3> NavWorld::SamplePosition(Vec3 position, float maxDistance) const {
    const Impl& m = *impl_;
    if (!Finite(position) || !std::isfinite(maxDistance) || maxDistance <= 0) return std::nullopt;
    float pos[3], ext[3] = {maxDistance, maxDistance, maxDistance}, pt[3];
    ToArray(position, pos);
    dtPolyRef ref = 0;
    m.query->findNearestPoly(pos, ext, &m.filter, &ref, pt);
    // The search box reaches farther at its corners than the distance allowed: for 2 m a corner
    // lies about 3.46 m away. The exact distance is therefore tested as well.
    if (!ref || dtVdist(pos, pt) > maxDistance) return std::nullopt;
    return ToVec(pt);
}

NavRaycastHit NavWorld::Raycast(Vec3 from, Vec3 to) const {
    const Impl& m = *impl_;
    NavRaycastHit hit;
    if (!Finite(from) || !Finite(to)) return hit;
    float start[3], end[3], ext[3];
    ToArray(from, start);
    ToArray(to, end);
    // Uses the crowd's small box, not the generous one for destinations, so a start well off the
    // mesh is reported instead of being moved far.
    dtVcopy(ext, m.crowd->getQueryHalfExtents());
    dtPolyRef ref = 0;
    float startOn[3];
    m.query->findNearestPoly(start, ext, &m.filter, &ref, startOn);
    if (!ref) return hit;
    hit.startOnMesh = true;
    float t = 0, normal[3] = {0, 0, 0};
    dtPolyRef path[kMaxStraightPath];
    int npath = 0;
    if (dtStatusFailed(m.query->raycast(ref, startOn, end, &m.filter, &t, normal, path, &npath, kMaxStraightPath))) {
        // Taken back so that a false value still means that nothing else in the result is set.
        hit.startOnMesh = false;
        return hit;
    }
    // Detour reports a value far above 1 when the ray reaches its end unhindered, and the fraction
    // of the way when it meets an edge.
    hit.blocked = t <= 1.0f;
    hit.fraction = hit.blocked ? t : 1.0f;
    float p[3];
    // Measured from the snapped start: a fraction of 0.25 between x = 0 and x = 8 stops at x = 2.
    dtVlerp(p, startOn, end, hit.fraction);
    if (npath > 0) {
        float h = 0;
        // The interpolated height cuts through slopes and steps, so the last polygon crossed
        // supplies the real one. If that lookup fails, the interpolated height stays.
        if (dtStatusSucceed(m.query->getPolyHeight(path[npath - 1], p, &h))) p[1] = h;
    }
    hit.position = ToVec(p);
    hit.normal = hit.blocked ? ToVec(normal) : Vec3{};
    return hit;
}

// --- raw access -----------------------------------------------------------------------

dtNavMesh* NavWorldAccess::Mesh(NavWorld& w) { return w.impl_->mesh.navMesh.get(); }
// The world keeps ownership; a pointer taken here must not be freed and is invalid once the world
// is gone, as after a new bake.
dtTileCache* NavWorldAccess::TileCache(NavWorld& w) { return w.impl_->mesh.tileCache.get(); }
dtCrowd* NavWorldAccess::Crowd(NavWorld& w) { return w.impl_->crowd.get(); }

}  // namespace engine

// Navigation benchmarks. Each compares NavWorld with the raw library doing the same work
// in the same run, on identical meshes:
//  - Chase: 40 agents chasing moving targets over a 60 x 60 m level with 30 obstacles;
//    NavWorld::Update (with SetDestination) against a raw dtCrowd (findNearestPoly +
//    requestMoveTarget + update). Counters: ours_us, raw_us per frame, ratio = ours / raw.
//  - ObstacleAddRemove: one 1 m cylinder carved and removed, until the tile cache is up to
//    date, against raw addObstacle/removeObstacle + the update loop.
//  - Build: the full bake of the 60 x 60 m level (no raw counterpart: the library ships no
//    builder).
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/NavRawAccess.h"
#include "engine/nav/NavWorld.h"

namespace {

using engine::AgentId;
using engine::AgentParams;
using engine::NavGeometry;
using engine::NavSurface;
using engine::NavWorld;
using engine::Quat;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr int kAgents = 40;
constexpr int kObstacles = 30;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kRetargetFrames = 5;  // chasers refresh their destination 12 times a second

NavGeometry Level60() {
    NavGeometry g;
    g.AddBox("floor", {0, -0.1f, 0}, {30, 0.1f, 30}, Quat{}, NavSurface::Walkable);
    // Twelve static walls in a loose grid, some turned.
    for (int i = 0; i < 12; ++i) {
        const float x = -22.5f + 15.0f * float(i % 4), z = -20.0f + 20.0f * float(i / 4);
        g.AddBox("wall" + std::to_string(i), {x, 1, z}, {3.0f, 1, 0.3f},
                 Quat::AngleAxis(float(i) * 25.0f, Vec3::up()), NavSurface::Blocker);
    }
    return g;
}

std::unique_ptr<NavWorld> BuildLevel() {
    auto r = NavWorld::Build(Level60(), {});
    if (!r) std::abort();
    return std::move(r.world);
}

Vec3 ObstaclePos(int i) {
    return {-26.0f + 9.0f * float(i % 6) + 2.0f, 0, -26.0f + 10.0f * float(i / 6) + 3.0f};
}

void AddObstacles(NavWorld& w) {
    for (int i = 0; i < kObstacles; ++i) {
        const Vec3 p = ObstaclePos(i);
        if (i % 2 == 0) {
            w.AddCylinderObstacle(p, 0.6f, 1.5f);
        } else {
            w.AddBoxObstacle(p + Vec3{0, 0.5f, 0}, {0.8f, 0.5f, 0.5f}, float(i) * 17.0f);
        }
    }
    w.Update(0);
}

Vec3 AgentStart(int i) { return {-27.0f + 6.0f * float(i % 10), 0, -27.0f + 18.0f * float(i / 10)}; }

/// Target i runs round a circle of 6 m about a point on the far side of the level.
Vec3 Target(int i, float t) {
    const Vec3 c{25.0f - 5.5f * float(i % 10), 0, 25.0f - 16.0f * float(i / 10)};
    const float a = 0.6f * t + float(i);
    return c + Vec3{std::cos(a) * 6.0f, 0, std::sin(a) * 6.0f};
}

// The same steering set-up NavWorld gives its agents, written out against the raw library.
dtCrowdAgentParams RawParams(const AgentParams& p) {
    dtCrowdAgentParams c{};
    c.radius = p.radius;
    c.height = p.height;
    c.maxAcceleration = p.acceleration;
    c.maxSpeed = p.speed;
    c.collisionQueryRange = p.radius * 12.0f;
    c.pathOptimizationRange = p.radius * 30.0f;
    c.separationWeight = 2.0f;
    c.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    return c;
}

struct RawCrowd {
    dtCrowd* crowd = dtAllocCrowd();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    std::vector<int> idx;
    RawCrowd(dtNavMesh* mesh, float agentRadius) {
        crowd->init(kAgents, agentRadius, mesh);
        query->init(mesh, 2048);
        filter.setIncludeFlags(1);
        crowd->getEditableFilter(0)->setIncludeFlags(1);
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &oa);
    }
    ~RawCrowd() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
    void Add(Vec3 p, const AgentParams& params) {
        const float pos[3] = {p.x, p.y, p.z};
        const dtCrowdAgentParams cp = RawParams(params);
        idx.push_back(crowd->addAgent(pos, &cp));
    }
    void Retarget(int i, Vec3 t) {
        const float pos[3] = {t.x, t.y, t.z};
        float pt[3];
        dtPolyRef ref = 0;
        query->findNearestPoly(pos, crowd->getQueryHalfExtents(), &filter, &ref, pt);
        if (ref) crowd->requestMoveTarget(idx[std::size_t(i)], ref, pt);
    }
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_Chase40Agents30Obstacles(benchmark::State& state) {
    auto ours = BuildLevel();
    auto rawWorld = BuildLevel();
    AddObstacles(*ours);
    AddObstacles(*rawWorld);  // carve the raw mesh the same way; its own crowd stays empty
    RawCrowd raw(engine::NavWorldAccess::Mesh(*rawWorld), ours->Settings().agentRadius);

    AgentParams params;
    std::vector<AgentId> ids;
    for (int i = 0; i < kAgents; ++i) {
        ids.push_back(ours->AddAgent(AgentStart(i), params));
        raw.Add(AgentStart(i), params);
    }

    double oursUs = 0, rawUs = 0;
    long frame = 0;
    for (auto _ : state) {
        const float t = float(frame) * kDt;
        const bool retarget = frame % kRetargetFrames == 0;
        auto runOurs = [&] {
            const auto s = Clock::now();
            if (retarget)
                for (int i = 0; i < kAgents; ++i) ours->SetDestination(ids[std::size_t(i)], Target(i, t));
            ours->Update(kDt);
            oursUs += Micros(Clock::now() - s);
        };
        auto runRaw = [&] {
            const auto s = Clock::now();
            if (retarget)
                for (int i = 0; i < kAgents; ++i) raw.Retarget(i, Target(i, t));
            raw.crowd->update(kDt, nullptr);
            rawUs += Micros(Clock::now() - s);
        };
        // Alternate who goes first so neither always finds the caches warm.
        if (frame % 2 == 0) {
            runOurs();
            runRaw();
        } else {
            runRaw();
            runOurs();
        }
        ++frame;
    }
    state.counters["ours_us"] = oursUs / double(frame);
    state.counters["raw_us"] = rawUs / double(frame);
    state.counters["ratio"] = oursUs / rawUs;
}
BENCHMARK(BM_Chase40Agents30Obstacles)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_ObstacleAddRemove(benchmark::State& state) {
    auto ours = BuildLevel();
    auto rawWorld = BuildLevel();
    dtTileCache* cache = engine::NavWorldAccess::TileCache(*rawWorld);
    dtNavMesh* mesh = engine::NavWorldAccess::Mesh(*rawWorld);
    const engine::NavBuildSettings& s = ours->Settings();
    auto rawFlush = [&] {
        bool upToDate = false;
        while (!upToDate) cache->update(0, mesh, &upToDate);
    };

    double addUs = 0, removeUs = 0, rawAddUs = 0, rawRemoveUs = 0;
    long n = 0;
    for (auto _ : state) {
        // Walk the obstacle over the level so it lands on different tiles and tile edges.
        const Vec3 p{-25.0f + float((n * 7) % 50), 0, -25.0f + float((n * 13) % 50)};
        auto t0 = Clock::now();
        const engine::ObstacleId id = ours->AddCylinderObstacle(p, 0.5f, 1.5f);
        ours->Update(0);
        auto t1 = Clock::now();
        ours->RemoveObstacle(id);
        ours->Update(0);
        auto t2 = Clock::now();
        // The raw library gets the already widened shape, as NavWorld submits it.
        const float pos[3] = {p.x, p.y - s.agentClimb, p.z};
        dtObstacleRef ref = 0;
        cache->addObstacle(pos, 0.5f + s.agentRadius, 1.5f + s.agentClimb, &ref);
        rawFlush();
        auto t3 = Clock::now();
        cache->removeObstacle(ref);
        rawFlush();
        auto t4 = Clock::now();
        addUs += Micros(t1 - t0);
        removeUs += Micros(t2 - t1);
        rawAddUs += Micros(t3 - t2);
        rawRemoveUs += Micros(t4 - t3);
        ++n;
    }
    state.counters["add_us"] = addUs / double(n);
    state.counters["remove_us"] = removeUs / double(n);
    state.counters["raw_add_us"] = rawAddUs / double(n);
    state.counters["raw_remove_us"] = rawRemoveUs / double(n);
    state.counters["ratio"] = (addUs + removeUs) / (rawAddUs + rawRemoveUs);
}
BENCHMARK(BM_ObstacleAddRemove)->Unit(benchmark::kMicrosecond);

void BM_Build60x60(benchmark::State& state) {
    const NavGeometry g = Level60();
    engine::NavBuildStats stats;
    for (auto _ : state) {
        auto r = NavWorld::Build(g, {});
        if (!r) std::abort();
        stats = r.stats;
        benchmark::DoNotOptimize(r.world);
    }
    state.counters["tiles"] = stats.tilesX * stats.tilesZ;
    state.counters["polygons"] = stats.polygons;
    state.counters["compression"] = double(stats.rawLayerBytes) / double(stats.compressedLayerBytes);
}
BENCHMARK(BM_Build60x60)->Unit(benchmark::kMillisecond);

}  // namespace

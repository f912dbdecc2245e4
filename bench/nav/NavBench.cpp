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

#include "ChaseLevel.h"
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

using namespace chase;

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

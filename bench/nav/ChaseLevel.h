#pragma once
// The chase scenario shared by the navigation benchmarks: a 60 x 60 m level with twelve
// walls, 30 carved obstacles, 40 agents and the moving targets they chase, and the raw
// DetourCrowd set up exactly as NavWorld sets up its own crowd.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/NavWorld.h"

namespace chase {

using engine::AgentParams;
using engine::NavGeometry;
using engine::NavSurface;
using engine::NavWorld;
using engine::Quat;
using engine::Vec3;

inline constexpr int kAgents = 40;
inline constexpr int kObstacles = 30;
inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr int kRetargetFrames = 5;  // chasers refresh their destination 12 times a second

inline NavGeometry Level60() {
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

inline std::unique_ptr<NavWorld> BuildLevel() {
    auto r = NavWorld::Build(Level60(), {});
    if (!r) std::abort();
    return std::move(r.world);
}

inline Vec3 ObstaclePos(int i) {
    return {-26.0f + 9.0f * float(i % 6) + 2.0f, 0, -26.0f + 10.0f * float(i / 6) + 3.0f};
}

inline void AddObstacles(NavWorld& w) {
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

inline Vec3 AgentStart(int i) { return {-27.0f + 6.0f * float(i % 10), 0, -27.0f + 18.0f * float(i / 10)}; }

/// Target i runs round a circle of 6 m about a point on the far side of the level.
inline Vec3 Target(int i, float t) {
    const Vec3 c{25.0f - 5.5f * float(i % 10), 0, 25.0f - 16.0f * float(i / 10)};
    const float a = 0.6f * t + float(i);
    return c + Vec3{std::cos(a) * 6.0f, 0, std::sin(a) * 6.0f};
}

// The same steering set-up NavWorld gives its agents, written out against the raw library.
inline dtCrowdAgentParams RawParams(const AgentParams& p) {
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

}  // namespace chase

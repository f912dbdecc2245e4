// Agents: reaching destinations around walls, stopping, off-mesh destinations, path
// state, handles and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "NavTestLevel.h"

namespace {

using namespace navtest;
using engine::AgentId;
using engine::AgentParams;
using engine::NavWorld;

// A 12 x 12 m room split by a wall from its west side to x = 3, leaving a 3 m gap at the east.
constexpr float kWallEnd = 3.0f, kWallHalfZ = 0.2f;
std::vector<Box> RoomWithWall() { return {Floor(-6, -6, 6, 6), Wall(-1.5f, 0, 4.5f, kWallHalfZ)}; }

TEST(NavAgent, CrossesTheRoomAroundTheWall) {
    auto w = Build(RoomWithWall());
    ASSERT_TRUE(w);
    AgentParams p;
    const AgentId a = w->AddAgent({-3, 0, -4}, p);
    ASSERT_TRUE(a);
    const Vec3 goal{-3, 0, 4};
    ASSERT_TRUE(w->SetDestination(a, goal));
    float maxX = -1e9f;
    Step(*w, 750, [&] {
        const Vec3 pos = w->Position(a);
        maxX = std::max(maxX, pos.x);
        // The agent's disc never overlaps the wall (0.1 m slack for steering).
        const bool besideWall = std::fabs(pos.z) < kWallHalfZ + p.radius - 0.1f;
        EXPECT_FALSE(besideWall && pos.x < kWallEnd + p.radius - 0.1f)
            << "agent at (" << pos.x << ", " << pos.z << ") overlaps the wall";
        return DistanceXZ(pos, goal) > 0.1f;
    });
    EXPECT_LT(DistanceXZ(w->Position(a), goal), 0.3f);
    EXPECT_GT(maxX, kWallEnd) << "the path must go round the wall's end";
    EXPECT_LT(w->RemainingDistance(a), 0.3f);
}

TEST(NavAgent, StoppedAgentStaysPutEvenWhenPushed) {
    auto w = Build({Floor(-2, -10, 2, 10)});
    ASSERT_TRUE(w);
    const AgentId a = w->AddAgent({0, 0, -8}, {});
    ASSERT_TRUE(w->SetDestination(a, {0, 0, 8}));
    Step(*w, 50);
    ASSERT_TRUE(w->Stop(a));
    EXPECT_TRUE(w->IsStopped(a));
    const Vec3 held = w->Position(a);
    EXPECT_GT(held.z, -7.5f) << "it should have been moving before the stop";

    // Another agent appears overlapping it and walks through its spot: resolving the
    // overlap would push both apart.
    const AgentId b = w->AddAgent(held + Vec3{0.3f, 0, 0.2f}, {});
    ASSERT_TRUE(w->SetDestination(b, held - Vec3{0, 0, 3}));
    Step(*w, 150, [&] {
        EXPECT_EQ(w->Position(a), held);
        EXPECT_EQ(w->Velocity(a), Vec3{});
        return true;
    });
    EXPECT_TRUE(w->HasPath(a)) << "a stopped agent keeps its path";
    EXPECT_TRUE(w->Destination(a));

    ASSERT_TRUE(w->Resume(a));
    ASSERT_TRUE(w->SetDestination(b, {0, 0, -8}));
    Step(*w, 500, [&] { return DistanceXZ(w->Position(a), {0, 0, 8}) > 0.2f; });
    EXPECT_LT(DistanceXZ(w->Position(a), {0, 0, 8}), 0.3f);
}

struct OffMesh {
    const char* name;
    Vec3 destination;
    Vec3 expected;  ///< where the agent should end up
    float tolerance;
};

class NavOffMeshDestination : public testing::TestWithParam<OffMesh> {};

TEST_P(NavOffMeshDestination, GoesToTheNearestReachablePoint) {
    // The room, a 2 x 2 m pillar at (0, 3), and an island 2 m east of the room, not joined to it.
    auto w = Build({Floor(-6, -6, 6, 6), Wall(0, 3, 1, 1), Floor(8, -2, 12, 2)});
    ASSERT_TRUE(w);
    const AgentId a = w->AddAgent({0, 0, -4}, {});
    ASSERT_TRUE(w->SetDestination(a, GetParam().destination));
    Step(*w, 600);
    const Vec3 pos = w->Position(a);
    EXPECT_LT(DistanceXZ(pos, GetParam().expected), GetParam().tolerance)
        << "ended at (" << pos.x << ", " << pos.y << ", " << pos.z << ")";
    EXPECT_NEAR(pos.y, 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavOffMeshDestination,
    testing::Values(
        // Beyond the south edge. Floor ends 0.8 m inside the slab: a cell for the ledge,
        // then the agent radius in whole cells.
        OffMesh{"BeyondTheEdge", {-2, 0, -9}, {-2, 0, -5.2f}, 0.35f},
        // High above the floor.
        OffMesh{"AboveTheFloor", {-3, 3, 0}, {-3, 0, 0}, 0.3f},
        // Inside the pillar: the nearest floor is an eroded agent radius south of its face.
        OffMesh{"InsideAPillar", {0, 0, 2.6f}, {0, 0, 1.4f}, 0.35f},
        // On the island: it is floor but out of reach, so the agent stops at the room's east edge.
        OffMesh{"OnAnUnreachableIsland", {10, 0, 0}, {5.2f, 0, 0}, 0.35f}),
    [](const testing::TestParamInfo<OffMesh>& i) { return std::string(i.param.name); });

TEST(NavAgent, StopsAtItsStoppingDistance) {
    auto w = Build({Floor(-2, -10, 2, 10)});
    AgentParams p;
    p.stoppingDistance = 2.0f;
    const AgentId a = w->AddAgent({0, 0, -8}, p);
    const Vec3 goal{0, 0, 6};
    ASSERT_TRUE(w->SetDestination(a, goal));
    Step(*w, 500);
    const float left = DistanceXZ(w->Position(a), goal);
    EXPECT_NEAR(left, p.stoppingDistance, 0.15f) << "it brakes so as to halt at the stopping distance";
    EXPECT_LT(w->Velocity(a).length(), 0.05f);
    EXPECT_TRUE(w->HasPath(a));
}

class NavAgentSpeed : public testing::TestWithParam<float> {};

TEST_P(NavAgentSpeed, NeverExceedsItsSpeedAndFollowsAChange) {
    auto w = Build({Floor(-2, -10, 2, 10)});
    AgentParams p;
    p.speed = GetParam();
    const AgentId a = w->AddAgent({0, 0, -8}, p);
    ASSERT_TRUE(w->SetDestination(a, {0, 0, 8}));
    float fastest = 0;
    Step(*w, 100, [&] {
        fastest = std::max(fastest, w->Velocity(a).length());
        return true;
    });
    EXPECT_LE(fastest, p.speed * 1.001f);
    EXPECT_GT(fastest, p.speed * 0.95f) << "on a straight run it reaches its speed";

    ASSERT_TRUE(w->SetSpeed(a, p.speed * 0.5f));
    EXPECT_EQ(w->Params(a).speed, p.speed * 0.5f);
    Step(*w, 60);  // time to brake
    fastest = 0;
    Step(*w, 20, [&] {
        fastest = std::max(fastest, w->Velocity(a).length());
        return true;
    });
    EXPECT_LE(fastest, p.speed * 0.5f * 1.001f);
    EXPECT_FALSE(w->SetSpeed(a, -1.0f));
}

INSTANTIATE_TEST_SUITE_P(Speeds, NavAgentSpeed, testing::Values(1.0f, 3.0f));

TEST(NavAgent, ReportsPathStateAndRemainingDistance) {
    auto w = Build({Floor(-6, -6, 6, 6)});
    const AgentId a = w->AddAgent({0, 0, -4}, {});
    EXPECT_FALSE(w->HasPath(a));
    EXPECT_EQ(w->RemainingDistance(a), 0.0f) << "no destination yet";

    ASSERT_TRUE(w->SetDestination(a, {0, 0, 4}));
    EXPECT_TRUE(w->PathPending(a)) << "planning happens in the next update";
    EXPECT_FALSE(w->HasPath(a));
    EXPECT_EQ(w->RemainingDistance(a), std::numeric_limits<float>::infinity());

    w->Update(kDt);
    EXPECT_TRUE(w->HasPath(a));
    EXPECT_NEAR(w->RemainingDistance(a), 8.0f, 0.1f);

    ASSERT_TRUE(w->ClearDestination(a));
    EXPECT_FALSE(w->HasPath(a));
    EXPECT_FALSE(w->Destination(a));
}

TEST(NavAgent, WarpMovesAtOnceAndKeepsTheDestination) {
    auto w = Build(RoomWithWall());
    const AgentId a = w->AddAgent({-3, 0, -4}, {});
    const Vec3 goal{-3, 0, 4};
    ASSERT_TRUE(w->SetDestination(a, goal));
    Step(*w, 10);
    ASSERT_TRUE(w->Warp(a, {-4, 1.0f, 3}));  // a metre above the floor: snapped down
    EXPECT_LT(DistanceXZ(w->Position(a), {-4, 0, 3}), 0.01f);
    EXPECT_NEAR(w->Position(a).y, 0.0f, 0.01f);
    Step(*w, 200, [&] { return DistanceXZ(w->Position(a), goal) > 0.1f; });
    EXPECT_LT(DistanceXZ(w->Position(a), goal), 0.3f);
    EXPECT_FALSE(w->Warp(a, {40, 0, 40})) << "no mesh anywhere near";
}

TEST(NavAgent, AddingFailsWithAReason) {
    engine::NavBuildSettings s;
    s.maxAgents = 2;
    auto w = Build({Floor(-6, -6, 6, 6)}, s);
    std::string why;
    EXPECT_FALSE(w->AddAgent({40, 0, 40}, {}, &why));
    EXPECT_NE(why.find("no navigation mesh"), std::string::npos) << why;
    AgentParams bad;
    bad.radius = -1;
    EXPECT_FALSE(w->AddAgent({0, 0, 0}, bad, &why));
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
    EXPECT_TRUE(w->AddAgent({0, 0, 0}, {}));
    EXPECT_TRUE(w->AddAgent({2, 0, 0}, {}));
    EXPECT_FALSE(w->AddAgent({-2, 0, 0}, {}, &why));
    EXPECT_NE(why.find("full"), std::string::npos) << why;
}

TEST(NavAgent, RemovedHandlesStayInvalid) {
    auto w = Build({Floor(-6, -6, 6, 6)});
    const AgentId a = w->AddAgent({0, 0, 0}, {});
    ASSERT_TRUE(w->SetDestination(a, {3, 0, 3}));
    Step(*w, 20);
    ASSERT_TRUE(w->RemoveAgent(a));
    EXPECT_FALSE(w->IsValid(a));
    EXPECT_FALSE(w->RemoveAgent(a));
    EXPECT_FALSE(w->SetDestination(a, {1, 0, 1}));
    EXPECT_FALSE(w->Stop(a));
    EXPECT_FALSE(w->Warp(a, {1, 0, 1}));
    EXPECT_EQ(w->Position(a), Vec3{});
    EXPECT_FALSE(w->HasPath(a));
    EXPECT_EQ(w->AgentCount(), 0);

    // The freed slot is reused under a new generation; the old handle still reads invalid.
    const AgentId b = w->AddAgent({1, 0, 1}, {});
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(w->IsValid(a));
    EXPECT_TRUE(w->IsValid(b));
    Step(*w, 5);
    EXPECT_EQ(w->AgentCount(), 1);
    EXPECT_EQ(AgentId::Unpack(b.Packed()), b);
}

/// Runs a fixed script of agents, stops and obstacles; returns every agent position of
/// every update, bit for bit.
std::vector<float> ScriptedRun() {
    auto w = Build(RoomWithWall());
    std::vector<AgentId> ids;
    for (int i = 0; i < 6; ++i) {
        AgentParams p;
        p.speed = 2.5f + 0.3f * float(i);
        ids.push_back(w->AddAgent({-5.0f + 1.5f * float(i), 0, -4.0f}, p));
        w->SetDestination(ids.back(), {4.5f - 1.5f * float(i), 0, 4.0f});
    }
    std::vector<float> trace;
    engine::ObstacleId ob;
    for (int step = 0; step < 300; ++step) {
        if (step == 40) ob = w->AddCylinderObstacle({4.5f, 0, 0}, 0.4f, 1.0f);
        if (step == 90) w->Stop(ids[2]);
        if (step == 150) w->RemoveObstacle(ob);
        if (step == 200) w->Resume(ids[2]);
        if (step == 220) w->SetDestination(ids[0], {-5, 0, -5});
        w->Update(kDt);
        for (AgentId id : ids) {
            const Vec3 p = w->Position(id);
            trace.insert(trace.end(), {p.x, p.y, p.z});
        }
    }
    return trace;
}

TEST(NavAgent, TwoRunsGiveIdenticalPositions) {
    const std::vector<float> a = ScriptedRun();
    const std::vector<float> b = ScriptedRun();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace

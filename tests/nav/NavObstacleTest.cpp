// Obstacles carved at run time: routing around them, blocking and re-opening, timing of
// the hole, many and large obstacles, and handles.
#include <gtest/gtest.h>

#include <cmath>

#include "NavTestLevel.h"

namespace {

using namespace navtest;
using engine::AgentId;
using engine::NavBuildSettings;
using engine::ObstacleId;
using engine::Quat;

// A corridor 4 m wide and 20 m long along z; agents walk from its south end to its north end.
std::vector<Box> Corridor() { return {Floor(-2, -10, 2, 10)}; }
const Vec3 kStart{0, 0, -8}, kGoal{0, 0, 8};

struct CorridorObstacle {
    const char* name;
    bool cylinder;
    Vec3 centre;    ///< cylinder: bottom centre
    Vec3 size;      ///< cylinder: (radius, height, -); box: half extents
    float yawDeg;
    bool blocksAll; ///< leaves no way past
};

bool Inside(const CorridorObstacle& o, Vec3 p) {
    if (o.cylinder) return DistanceXZ(p, o.centre) < o.size.x;
    const Vec3 local = Quat::AngleAxis(-o.yawDeg, Vec3::up()) * (p - o.centre);
    return std::fabs(local.x) < o.size.x && std::fabs(local.z) < o.size.z;
}

class NavCorridorObstacle : public testing::TestWithParam<CorridorObstacle> {};

TEST_P(NavCorridorObstacle, AgentsRouteAroundOrWaitUntilItIsRemoved) {
    const CorridorObstacle& o = GetParam();
    auto w = Build(Corridor());
    ASSERT_TRUE(w);
    const AgentId a = w->AddAgent(kStart, {});
    ASSERT_TRUE(w->SetDestination(a, kGoal));
    Step(*w, 20);  // already walking when the obstacle appears
    const ObstacleId ob = o.cylinder ? w->AddCylinderObstacle(o.centre, o.size.x, o.size.y)
                                     : w->AddBoxObstacle(o.centre, o.size, o.yawDeg);
    ASSERT_TRUE(ob);

    auto walk = [&](int steps) {
        Step(*w, steps, [&] {
            const Vec3 p = w->Position(a);
            EXPECT_FALSE(Inside(o, p)) << "agent at (" << p.x << ", " << p.z << ") is inside the obstacle";
            return DistanceXZ(p, kGoal) > 0.1f;
        });
    };
    walk(500);
    if (!o.blocksAll) {
        EXPECT_LT(DistanceXZ(w->Position(a), kGoal), 0.3f);
        return;
    }
    // Blocked: it waits short of the obstacle, still holding a (partial) path.
    EXPECT_LT(w->Position(a).z, o.centre.z - o.size.z);
    EXPECT_TRUE(w->HasPath(a));

    ASSERT_TRUE(w->RemoveObstacle(ob));
    Step(*w, 500, [&] { return DistanceXZ(w->Position(a), kGoal) > 0.1f; });
    EXPECT_LT(DistanceXZ(w->Position(a), kGoal), 0.3f) << "removing the obstacle re-opens the corridor";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavCorridorObstacle,
    testing::Values(CorridorObstacle{"Cylinder", true, {0, 0, 0}, {0.4f, 1.5f, 0}, 0, false},
                    CorridorObstacle{"TurnedBoxOnOneSide", false, {0.9f, 0.5f, 0}, {0.6f, 0.5f, 0.3f}, 30, false},
                    CorridorObstacle{"BoxAcross", false, {0, 0.5f, 0}, {2.5f, 0.5f, 0.3f}, 0, true},
                    CorridorObstacle{"TurnedBoxAcross", false, {0, 0.5f, 0}, {3.0f, 0.5f, 0.3f}, 20, true}),
    [](const testing::TestParamInfo<CorridorObstacle>& i) { return std::string(i.param.name); });

TEST(NavObstacle, HoleAppearsAndClosesInTheNextUpdate) {
    auto w = Build(Corridor());
    const Vec3 c{0, 0, 3};
    const ObstacleId ob = w->AddCylinderObstacle(c, 0.5f, 1.0f);
    EXPECT_TRUE(w->SamplePosition(c, 0.3f)) << "nothing carved before the update";
    w->Update(kDt);
    EXPECT_FALSE(w->SamplePosition(c, 0.3f));
    EXPECT_GT(w->LastUpdateStats().tileRebuilds, 0);
    ASSERT_TRUE(w->RemoveObstacle(ob));
    EXPECT_FALSE(w->SamplePosition(c, 0.3f));
    w->Update(kDt);
    EXPECT_TRUE(w->SamplePosition(c, 0.3f));
    EXPECT_EQ(w->LastUpdateStats().failures, 0);
}

// Small tiles (3.2 m) so obstacles spread over many of them.
NavBuildSettings SmallTiles() {
    NavBuildSettings s;
    s.tileSize = 16;
    s.maxObstacles = 256;
    return s;
}

TEST(NavObstacle, ObstaclesAddedInOneFrameAreAllCarved) {
    // 81 obstacles, each on a corner where four tiles meet: more requests and far more
    // touched tiles than the tile cache takes in one round.
    auto w = Build({Floor(-16, -16, 16, 16)}, SmallTiles());
    std::vector<ObstacleId> ids;
    std::vector<Vec3> centres;
    for (int z = 1; z <= 9; ++z)
        for (int x = 1; x <= 9; ++x) {
            centres.push_back({-16 + 3.2f * float(x), 0, -16 + 3.2f * float(z)});
            ids.push_back(w->AddCylinderObstacle(centres.back(), 0.2f, 1.0f));
            ASSERT_TRUE(ids.back());
        }
    w->Update(kDt);
    EXPECT_EQ(w->LastUpdateStats().failures, 0);
    // Each corner's four tiles are carved, not only the first ones.
    const float q = 0.3f;  // inside the widened 0.7 m radius, in each of the four tiles
    for (const Vec3& c : centres)
        for (Vec3 d : {Vec3{-q, 0, -q}, Vec3{q, 0, -q}, Vec3{-q, 0, q}, Vec3{q, 0, q}})
            EXPECT_FALSE(w->SamplePosition(c + d, 0.1f)) << c.x + d.x << ", " << c.z + d.z;
    for (ObstacleId id : ids) ASSERT_TRUE(w->RemoveObstacle(id));
    w->Update(kDt);
    for (const Vec3& c : centres)
        for (Vec3 d : {Vec3{-q, 0, -q}, Vec3{q, 0, -q}, Vec3{-q, 0, q}, Vec3{q, 0, q}})
            EXPECT_TRUE(w->SamplePosition(c + d, 0.1f)) << c.x + d.x << ", " << c.z + d.z;
}

struct LongBox {
    const char* name;
    int tileSize;
    float yawDeg;
};

class NavLongBox : public testing::TestWithParam<LongBox> {};

TEST_P(NavLongBox, IsCarvedAlongItsWholeLengthAndNoWider) {
    NavBuildSettings s = SmallTiles();
    s.tileSize = GetParam().tileSize;
    auto w = Build({Floor(-16, -16, 16, 16)}, s);
    const Vec3 c{0.3f, 0.5f, 0.1f};  // straddles a row of tile edges at z = 0
    const Vec3 half{11, 0.5f, 0.2f};
    const Quat rot = Quat::AngleAxis(GetParam().yawDeg, Vec3::up());
    ASSERT_TRUE(w->AddBoxObstacle(c, half, GetParam().yawDeg));
    w->Update(kDt);
    EXPECT_EQ(w->LastUpdateStats().failures, 0);
    for (float t = -half.x; t <= half.x; t += 0.5f) {
        const Vec3 p = c + rot * Vec3{t, -0.5f, 0};
        EXPECT_FALSE(w->SamplePosition(p, 0.2f)) << "not carved at " << t << " m along the box";
    }
    // Widened by the agent radius only: floor is left 1.2 m to either side of its axis.
    for (float side : {-1.2f, 1.2f}) {
        const Vec3 p = c + rot * Vec3{0, -0.5f, side};
        EXPECT_TRUE(w->SamplePosition(p, 0.1f)) << "carved too wide at side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavLongBox,
                         testing::Values(LongBox{"OneTileAligned", 128, 0}, LongBox{"OneTileTurned", 128, 35},
                                         LongBox{"ManyTilesAligned", 16, 0}, LongBox{"ManyTilesTurned", 16, 35}),
                         [](const testing::TestParamInfo<LongBox>& i) { return std::string(i.param.name); });

TEST(NavObstacle, LargeCylinderIsCarvedAcrossTiles) {
    auto w = Build({Floor(-16, -16, 16, 16)}, SmallTiles());
    const Vec3 c{0.4f, 0, -0.2f};
    ASSERT_TRUE(w->AddCylinderObstacle(c, 5.0f, 1.0f));
    w->Update(kDt);
    for (int i = 0; i < 16; ++i) {
        const float ang = float(i) * engine::kPi / 8;
        for (float r : {0.0f, 2.5f, 5.2f}) {
            EXPECT_FALSE(w->SamplePosition(c + Vec3{std::cos(ang) * r, 0, std::sin(ang) * r}, 0.2f))
                << "not carved at angle " << i << ", radius " << r;
        }
        EXPECT_TRUE(w->SamplePosition(c + Vec3{std::cos(ang) * 7.0f, 0, std::sin(ang) * 7.0f}, 0.2f))
            << "carved too far at angle " << i;
    }
}

TEST(NavObstacle, ObstaclesOffTheMeshDoNotUseUpCapacity) {
    NavBuildSettings s;
    s.maxObstacles = 4;
    auto w = Build(Corridor(), s);
    for (int i = 0; i < 20; ++i) {
        const ObstacleId far = w->AddCylinderObstacle({50, 0, 50}, 0.5f, 1.0f);
        ASSERT_TRUE(far);
        w->Update(kDt);
        ASSERT_TRUE(w->RemoveObstacle(far));
        w->Update(kDt);
    }
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w->AddCylinderObstacle({0, 0, -6.0f + 4.0f * float(i)}, 0.3f, 1.0f));
    EXPECT_FALSE(w->AddCylinderObstacle({0, 0, 9}, 0.3f, 1.0f)) << "the world is full";
    w->Update(kDt);
    EXPECT_EQ(w->LastUpdateStats().failures, 0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(w->SamplePosition({0, 0, -6.0f + 4.0f * float(i)}, 0.3f));
}

TEST(NavObstacle, DestinationSwallowedByAHoleMovesToItsEdge) {
    // The hole is wider than the crowd's own search for a lost target.
    auto w = Build({Floor(-10, -10, 10, 10)});
    const AgentId a = w->AddAgent({-8, 0, -8}, {});
    const Vec3 goal{3, 0, 3};
    ASSERT_TRUE(w->SetDestination(a, goal));
    Step(*w, 25);
    ASSERT_TRUE(w->AddCylinderObstacle(goal, 3.5f, 1.0f));  // 4 m once widened
    Step(*w, 400);
    EXPECT_TRUE(w->HasPath(a)) << "the destination is kept, moved to the nearest floor left";
    const float d = DistanceXZ(w->Position(a), goal);
    EXPECT_GT(d, 3.9f);
    EXPECT_LT(d, 4.4f);
}

class NavFreshHole : public testing::TestWithParam<float> {};

TEST_P(NavFreshHole, MovesAnAgentInsideItToItsEdge) {
    auto w = Build({Floor(-6, -6, 6, 6)});
    const AgentId a = w->AddAgent({0, 0, 0}, {});
    Step(*w, 5);
    const Vec3 c{0.2f, 0, 0.1f};
    const float radius = GetParam();
    ASSERT_TRUE(w->AddCylinderObstacle(c, radius, 1.0f));
    w->Update(kDt);
    const Vec3 p = w->Position(a);
    EXPECT_GT(DistanceXZ(p, c), radius + w->Settings().agentRadius - 0.1f);
    EXPECT_TRUE(w->SamplePosition(p, 0.05f));
    ASSERT_TRUE(w->SetDestination(a, {4, 0, 4}));
    Step(*w, 300, [&] { return DistanceXZ(w->Position(a), {4, 0, 4}) > 0.1f; });
    EXPECT_LT(DistanceXZ(w->Position(a), {4, 0, 4}), 0.3f);
}

// A small hole the crowd steps out of by itself, and one too wide for its own search.
INSTANTIATE_TEST_SUITE_P(Radii, NavFreshHole, testing::Values(1.5f, 2.5f));

TEST(NavObstacle, RemovedHandlesStayInvalid) {
    auto w = Build(Corridor());
    const ObstacleId a = w->AddBoxObstacle({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0);
    ASSERT_TRUE(a);
    ASSERT_TRUE(w->RemoveObstacle(a));  // before it was ever carved
    EXPECT_FALSE(w->IsValid(a));
    EXPECT_FALSE(w->RemoveObstacle(a));
    w->Update(kDt);
    EXPECT_TRUE(w->SamplePosition({0, 0, 0}, 0.3f)) << "a cancelled obstacle never carves";

    const ObstacleId b = w->AddBoxObstacle({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(w->IsValid(a));
    EXPECT_FALSE(w->RemoveObstacle(a)) << "a stale handle must not remove the new obstacle";
    EXPECT_TRUE(w->IsValid(b));
    EXPECT_EQ(w->ObstacleCount(), 1);
    EXPECT_FALSE(w->AddCylinderObstacle({0, 0, 0}, -1, 1)) << "negative radius";
}

}  // namespace

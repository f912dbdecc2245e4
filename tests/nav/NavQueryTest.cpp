// Queries against the mesh: nearest points and rays along the surface.
#include <gtest/gtest.h>

#include "NavTestLevel.h"

namespace {

using namespace navtest;

// A 12 x 12 m room with a 2 x 2 m pillar centred on (0, 0); floor keeps 0.6 m off the pillar.
std::vector<Box> RoomWithPillar() { return {Floor(-6, -6, 6, 6), Wall(0, 0, 1, 1)}; }

struct Ray {
    const char* name;
    Vec3 from, to;
    bool startOnMesh, blocked;
    float fraction;  ///< expected, when blocked
    Vec3 normal;     ///< expected, when blocked
};

class NavRaycast : public testing::TestWithParam<Ray> {};

TEST_P(NavRaycast, StopsAtTheFirstEdgeItMeets) {
    auto w = Build(RoomWithPillar());
    const Ray& r = GetParam();
    const engine::NavRaycastHit hit = w->Raycast(r.from, r.to);
    EXPECT_EQ(hit.startOnMesh, r.startOnMesh);
    if (!r.startOnMesh) return;
    EXPECT_EQ(hit.blocked, r.blocked);
    if (r.blocked) {
        EXPECT_NEAR(hit.fraction, r.fraction, 0.03f);
        EXPECT_NEAR(hit.normal.x, r.normal.x, 0.05f);
        EXPECT_NEAR(hit.normal.z, r.normal.z, 0.05f);
    } else {
        EXPECT_EQ(hit.fraction, 1.0f);
        EXPECT_LT(DistanceXZ(hit.position, r.to), 1e-3f);
    }
    EXPECT_NEAR(hit.position.y, 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavRaycast,
    testing::Values(
        Ray{"Clear", {-4, 0, -4}, {4, 0, -4}, true, false, 1, {}},
        // Floor ends 1.6 m west of the pillar's centre: 2.4 m along a 4 m ray.
        Ray{"IntoThePillar", {-4, 0, 0}, {0, 0, 0}, true, true, 0.6f, {-1, 0, 0}},
        // The room's east edge lies at x = 5.2; edge normals face the floor they bound.
        Ray{"OutOfTheRoom", {3, 0, 3}, {9, 0, 3}, true, true, (5.2f - 3) / 6, {-1, 0, 0}},
        Ray{"StartOffTheMesh", {0, 0, 0}, {4, 0, 0}, false, false, 0, {}}),
    [](const testing::TestParamInfo<Ray>& i) { return std::string(i.param.name); });

TEST(NavSample, FindsTheNearestFloorWithinTheDistanceOnly) {
    auto w = Build(RoomWithPillar());
    const auto near = w->SamplePosition({-1.2f, 0, 0}, 1.0f);  // 0.4 m inside the cleared ring
    ASSERT_TRUE(near);
    EXPECT_NEAR(near->x, -1.6f, 0.05f);
    EXPECT_FALSE(w->SamplePosition({-1.2f, 0, 0}, 0.3f));
    EXPECT_FALSE(w->SamplePosition({-4, 0, 0}, 0.0f)) << "a zero distance finds nothing";
    EXPECT_FALSE(w->SamplePosition({-4, 0, 0}, -1.0f));
}

}  // namespace

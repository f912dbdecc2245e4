// Baking the mesh: what becomes floor, what blocks, and how bad input is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NavTestLevel.h"

namespace {

using namespace navtest;
using engine::NavBuildSettings;
using engine::NavGeometry;
using engine::NavMeshInput;
using engine::NavWorld;

// Bakes small hand-made levels with NavWorld::Build and checks both outcomes. Good input has to
// give a world whose SamplePosition finds floor where an agent can stand and nothing where it
// cannot. Bad input has to give a false result whose error text names the cause. The first two
// tests probe a finished mesh. The parameterised suite starts from a floor and default settings,
// lets one case spoil them and matches part of the message.
TEST(NavBuild, FloorIsWalkableAndBlockersAreNot) {
    auto r = NavWorld::Build(Level({Floor(-6, -6, 6, 6), Wall(2, 2, 1, 1)}), {});
    // Stops the test on a failed bake, because the next line dereferences r.world.
    ASSERT_TRUE(r) << r.error;
    NavWorld& w = *r.world;

    auto open = w.SamplePosition({-3, 0.5f, -3}, 1.0f);
    ASSERT_TRUE(open);
    EXPECT_NEAR(open->y, 0.0f, 0.01f) << "a floor on a cell boundary keeps its height";
    // The pillar's footprint plus the agent radius is not floor, and its top is not either.
    EXPECT_FALSE(w.SamplePosition({2, 0, 2}, 1.2f));
    EXPECT_FALSE(w.SamplePosition({2, 2, 2}, 0.5f));
    // Floor stays an agent radius away from the pillar's sides.
    auto beside = w.SamplePosition({3.2f, 0, 2}, 1.0f);
    ASSERT_TRUE(beside);
    EXPECT_GE(beside->x, 3.4f);

    EXPECT_GT(r.stats.buildMs, 0.0);
    // A bake that returned a world but filled in no statistics would pass the probes above, so the
    // counters are checked on their own.
    EXPECT_GT(r.stats.polygons, 0);
    EXPECT_GE(r.stats.layers, 1);
    EXPECT_LT(r.stats.compressedLayerBytes, r.stats.rawLayerBytes);
}

TEST(NavBuild, SteepAndUpsideDownFacesAreNotFloor) {
    // A ramp steeper than the slope limit, and a walkable slab turned upside down (its top
    // face now points down): neither may become floor.
    const float steep = 60.0f;
    NavGeometry g = Level({Floor(-6, -6, 6, 6)});
    // Ramp and slab both lie past the floor's edge at z = 6, so a hit near them could come from no
    // surface but their own.
    g.AddBox("ramp", {0, 2, 10}, {3, 0.1f, 3}, engine::Quat::AngleAxis(steep, Vec3::right()),
             NavSurface::Walkable);
    NavMeshInput flipped;
    flipped.name = "flipped";
    flipped.vertices = {{-3, 1, 13}, {3, 1, 13}, {3, 1, 19}, {-3, 1, 19}};
    // For the first triangle b - a = (6, 0, 0) and c - a = (6, 0, 6), so the cross product is (0,
    // -36, 0). Reversing the order would make this slab real floor and break the last check.
    flipped.indices = {0, 1, 2, 0, 2, 3};  // Cross(b - a, c - a) points down
    g.AddMesh(flipped);
    auto r = NavWorld::Build(g, {});
    ASSERT_TRUE(r) << r.error;
    // Control probe: without it, a bake that dropped all geometry would satisfy the two negative
    // checks below.
    EXPECT_TRUE(r.world->SamplePosition({0, 0, 0}, 0.5f));
    EXPECT_FALSE(r.world->SamplePosition({0, 2, 10}, 1.0f));
    EXPECT_FALSE(r.world->SamplePosition({0, 1, 16}, 0.5f));
}

// One way to spoil a build. The name becomes the test's suffix, so it may hold just letters,
// digits and underscores. spoil is a plain function pointer, so its lambda cannot capture
// anything.
struct BadBuild {
    const char* name;
    void (*spoil)(NavGeometry& g, NavBuildSettings& s);
    const char* expect;  ///< part of the message
};

class NavBuildErrors : public testing::TestWithParam<BadBuild> {};

TEST_P(NavBuildErrors, FailWithAMessageNamingTheCulprit) {
    NavGeometry g = Level({Floor(-4, -4, 4, 4)});
    NavBuildSettings s;
    // May add a mesh, change a setting or replace the whole level; whatever it leaves untouched
    // stays buildable, so the failure has a single cause.
    GetParam().spoil(g, s);
    auto r = NavWorld::Build(g, s);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(GetParam().expect), std::string::npos) << r.error;
}

// A valid triangle facing up, since Cross(b - a, c - a) = (0, 1, 0). Cases break one property of
// it. Added after the level's floor, which is mesh 0, it is reported as #1.
NavMeshInput Tri(const char* name) {
    NavMeshInput m;
    m.name = name;
    m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    m.indices = {0, 1, 2};
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavBuildErrors,
    testing::Values(
        BadBuild{"NoWalkable", [](NavGeometry& g, NavBuildSettings&) { g = Level({Wall(0, 0, 2, 2)}); },
                 "no walkable geometry"},
        BadBuild{"IndexOutOfRange",
                 [](NavGeometry& g, NavBuildSettings&) {
                     auto m = Tri("crate");
                     // Valid indices for three vertices are 0 to 2.
                     m.indices[2] = 7;
                     g.AddMesh(m);
                 },
                 "mesh 'crate' (#1): triangle 0 uses vertex 7, but the mesh has 3 vertices"},
        BadBuild{"PartialTriangle",
                 [](NavGeometry& g, NavBuildSettings&) {
                     auto m = Tri("crate");
                     // Four indices make one triangle and a leftover, so the count is not a
                     // multiple of three.
                     m.indices.push_back(0);
                     g.AddMesh(m);
                 },
                 "mesh 'crate' (#1): 4 indices"},
        BadBuild{"NotFinite",
                 [](NavGeometry& g, NavBuildSettings&) {
                     auto m = Tri("crate");
                     m.vertices[1].y = std::numeric_limits<float>::quiet_NaN();
                     g.AddMesh(m);
                 },
                 "vertex 1 is not a finite position"},
        BadBuild{"TooTall",
                 [](NavGeometry& g, NavBuildSettings&) {
                     // The expected text is just the end of a phrase, so the height in the message
                     // can change without failing this case.
                     g.AddBox("mast", {0, 1000, 0}, {0.5f, 1000, 0.5f}, {}, NavSurface::Blocker);
                 },
                 "m tall"},
        BadBuild{"TileTooLarge", [](NavGeometry&, NavBuildSettings& s) { s.tileSize = 250; }, "tileSize 250"},
        BadBuild{"ZeroCell", [](NavGeometry&, NavBuildSettings& s) { s.cellSize = 0; }, "cellSize"},
        BadBuild{"AgentTooShort", [](NavGeometry&, NavBuildSettings& s) { s.agentHeight = 0.3f; }, "agentHeight"},
        BadBuild{"TooManyObstacles", [](NavGeometry&, NavBuildSettings& s) { s.maxObstacles = 70000; },
                 "maxObstacles"},
        BadBuild{"FloorTooNarrow",
                 [](NavGeometry& g, NavBuildSettings& s) {
                     // The strip is 0.6 m deep, but a 0.5 m radius takes 0.5 m from both long
                     // sides. The input itself is valid; the error arises because nothing is left
                     // after that shrinking.
                     g = Level({Floor(-4, -0.3f, 4, 0.3f)});
                     s.agentRadius = 0.5f;
                 },
                 "no floor survived"}),
    [](const testing::TestParamInfo<BadBuild>& i) { return std::string(i.param.name); });

}  // namespace

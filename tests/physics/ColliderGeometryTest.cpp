// Colliders as closed meshes, and static colliders as the navigation bake's geometry.
#include <cmath>

#include "engine/nav/ColliderGeometrySource.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ColliderMesh.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::Vec3;
using nlohmann::json;

class ColliderGeometry : public SceneFixture {
public:
    // The base set-up runs first. The navigation components are registered before a test opens its
    // scene, because the scenes here name NavStatic.
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterNavigationComponents();
    }
    // Fills a fresh NavGeometry on each call, so nothing carries over from an earlier one. The
    // world is dereferenced, so a scene has to be open first.
    engine::NavGeometry Collect() {
        engine::NavGeometry g;
        engine::AddStaticColliderGeometry(*world, g);
        return g;
    }
};

// ---- meshes ------------------------------------------------------------------------------------

struct MeshCase {
    const char* name;
    json collider;
    json transform;
    Vec3 centre;          ///< world centre of the shape
    float inscribed;      ///< every face's plane at least this far from the centre, metres
    float circumscribed;  ///< no corner further than this from the centre, metres
};

class WorldMesh : public SceneFixture, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(WorldMesh, IsClosedFacesOutwardAndBoundsTheShape) {
    const MeshCase& c = GetParam();
    json o = c.transform;
    o["name"] = "Thing";
    o["components"] = {c.collider};
    Open(json::array({o}));
    const auto* col = At("Thing")->GetComponent<engine::Collider>();
    const engine::ColliderMesh m = engine::WorldMeshOf(*col);
    // An empty mesh would pass both loops below without a single check, so it is ruled out first.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (const Vec3& v : m.vertices) EXPECT_LE(Distance(v, c.centre), c.circumscribed + 1e-3f);
    double area = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], d = m.vertices[m.indices[i + 2]];
        // The cross product is perpendicular to the face, on the side its winding sets, and twice
        // the triangle's area long. At unit length, its dot product with the line from the centre
        // to a corner is the plane's signed distance from the centre: the same for each corner,
        // and negative for a face wound inward.
        const Vec3 n = Cross(b - a, d - a);
        area += n.length() / 2;
        // Outward, and every face's plane at least `inscribed` from the centre.
        EXPECT_GT(Dot(n.normalized(), a - c.centre), c.inscribed - 1e-3f);
    }
    EXPECT_GT(area, 0);
}

// The box is 2 by 2 by 1 after scaling and its offset of 0.5 doubles, so the centre is at y = 2 +
// 1 = 3, the nearest face 0.5 away and the corners 1.5. Sphere faces must stay outside the true
// radius of 1, so corners may stick out by 12 percent. The capsule reaches half its height less
// its radius, 1 - 0.3 = 0.7, plus a cap with the same allowance. The hull's fifth point lies
// inside the other four, as its coordinates sum to 0.6, below 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WorldMesh,
    ::testing::Values(
        MeshCase{"ScaledTurnedBox", {{"type", "BoxCollider"}, {"size", V(2, 1, 1)}, {"center", V(0, 0.5f, 0)}},
                 {{"position", V(1, 2, 3)}, {"rotation", V(0, 90, 0)}, {"scale", V(1, 2, 1)}}, {1, 3, 3}, 0.5f,
                 std::sqrt(1 + 1 + 0.25f)},
        MeshCase{"Sphere", {{"type", "SphereCollider"}, {"radius", 0.5}}, {{"position", V(0, 1, 0)}, {"scale", V(2, 2, 2)}},
                 {0, 1, 0}, 1.0f, 1.12f},
        MeshCase{"LyingCapsule", {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 2}, {"direction", "X"}},
                 {{"position", V(0, 0, 0)}}, {0, 0, 0}, 0.3f, 0.7f + 0.3f * 1.12f},
        MeshCase{"Hull", {{"type", "MeshCollider"}, {"points", {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.2f, 0.2f, 0.2f)}}},
                 {{"position", V(0, 0, 0)}}, {0.25f, 0.25f, 0.25f}, 0.0f, 1.0f}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- which colliders are level geometry -------------------------------------------------------

TEST_F(ColliderGeometry, StaticSolidCollidersUnderNavStaticAreFloorOrBlocker) {
    // Wall has no NavStatic of its own and takes the one on its parent. Its siblings each fail one
    // condition: Zone is a trigger, Crate has a Rigidbody and Off is disabled. Loose is solid but
    // has no NavStatic on itself or above it.
    Open(json::array({
        {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
         {"components", {{{"type", "BoxCollider"}, {"size", V(20, 1, 20)}}, {{"type", "NavStatic"}, {"box", false}}}}},
        {{"name", "Walls"},
         {"components", {{{"type", "NavStatic"}, {"box", false}, {"walkable", false}}}},
         {"children",
          {{{"name", "Wall"}, {"position", V(0, 1, 0)}, {"components", {{{"type", "BoxCollider"}, {"size", V(0.4f, 2, 6)}}}}},
           {{"name", "Zone"}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}},
           {{"name", "Crate"}, {"position", V(3, 0.5f, 0)},
            {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}}}},
           {{"name", "Off"}, {"components", {{{"type", "BoxCollider"}, {"enabled", false}}}}}}}},
        {{"name", "Loose"}, {"components", {{{"type", "BoxCollider"}}}}},
    }));
    const engine::NavGeometry g = Collect();
    ASSERT_EQ(g.Meshes().size(), 2u);
    EXPECT_EQ(g.Meshes()[0].name, "Ground: BoxCollider");
    EXPECT_EQ(g.Meshes()[0].surface, engine::NavSurface::Walkable);
    EXPECT_EQ(g.Meshes()[1].name, "Walls/Wall: BoxCollider");
    EXPECT_EQ(g.Meshes()[1].surface, engine::NavSurface::Blocker);
    // Two boxes of six faces, two triangles to a face: 2 * 12 = 24.
    EXPECT_EQ(g.TriangleCount(), 24u);
}

TEST_F(ColliderGeometry, TheBakeWalksOnAColliderFloorAndAroundAColliderWall) {
    // This has to be set before Open: the navigation mesh is expected as soon as Open returns,
    // with no step in between, so the geometry source must be in place by then.
    beforeLoad = [](engine::World& w) { engine::InstallNavigation(w).AddGeometrySource(engine::AddStaticColliderGeometry); };
    Open(json::array({
        {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
         {"components", {{{"type", "BoxCollider"}, {"size", V(12, 1, 12)}}, {{"type", "NavStatic"}, {"box", false}}}}},
        {{"name", "Wall"}, {"position", V(0, 1, 0)},
         {"components", {{{"type", "BoxCollider"}, {"size", V(2, 2, 2)}}, {{"type", "NavStatic"}, {"box", false}, {"walkable", false}}}}},
    }));
    auto* nav = world->Get<engine::NavSubsystem>();
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(nav->navWorld(), nullptr) << (world->errors().empty() ? "no mesh" : world->errors().back());
    const auto onFloor = nav->SamplePosition({4, 0.5f, 4}, 1);
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->y, 0, 0.3f);
    // Inside the wall there is no floor: the nearest is outside it.
    const auto nearWall = nav->SamplePosition({0, 0, 0}, 3);
    ASSERT_TRUE(nearWall);
    // The wall covers -1 to 1 on both axes, so a point is outside when its larger coordinate
    // passes 1, less 0.1 of slack. Plain distance would not do: (0.8, 0.8) is 1.13 from the middle
    // and still inside.
    EXPECT_GT(std::max(std::fabs(nearWall->x), std::fabs(nearWall->z)), 0.9f);
}

}  // namespace
}  // namespace physics_test

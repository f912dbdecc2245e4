// Raycasts and sphere overlaps as game code calls them: answers in colliders and objects,
// layer masks, triggers on request, and colliders that have just come or gone.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::Vec3;
using nlohmann::json;

/// Along +X from the origin: a solid box on layer 0 at x = 2, a trigger on layer 8 at
/// x = 4, a solid box on layer 9 at x = 6 carried by a body.
json Row() {
    // No size is given, and the expected hits rely on the default box being one metre wide: a box
    // at x = 2 is struck at 1.5. The body is kinematic, so gravity does not pull the box out of
    // the row.
    auto box = [](const char* name, float x, int layer, bool trigger, bool body) {
        json comps = json::array();
        if (body) comps.push_back({{"type", "Rigidbody"}, {"isKinematic", true}});
        comps.push_back({{"type", "BoxCollider"}, {"isTrigger", trigger}});
        return json{{"name", name}, {"layer", layer}, {"position", V(x, 0, 0)}, {"components", comps}};
    };
    return json::array({box("Near", 2, 0, false, false), box("Zone", 4, 8, true, false), box("Far", 6, 9, false, true)});
}

class ColliderQueries : public SceneFixture {};

// Bit n of the mask lets layer n through, so -1 is every layer and ~1 every layer but 0. The
// distance is not looked at when no hit is expected.
struct RayCase {
    const char* name;
    int mask;
    bool triggers;
    float maxDistance;
    const char* first;  ///< nullptr: no hit
    float distance;
};

class RaycastThroughARow : public SceneFixture, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastThroughARow, FindsTheNearestColliderTheMaskAndTriggerChoiceAllow) {
    const RayCase& c = GetParam();
    Open(Row());
    // The direction is deliberately not of unit length. Distances must still come back in metres:
    // 1.5 to Near, not 0.75.
    const auto hit = engine::Physics::Raycast({0, 0, 0}, {2, 0, 0}, c.maxDistance, c.mask, c.triggers);
    if (!c.first) {
        // The name is read only if the check fails, which means there is a hit to read it from.
        EXPECT_FALSE(hit) << hit->gameObject->name;
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, c.first);
    EXPECT_EQ(&hit->collider->gameObject(), hit->gameObject);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    // The ray runs along X from the origin, so the hit's x equals the distance, and the struck
    // face looks back along the ray.
    EXPECT_NEAR(hit->point.x, c.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1, 1e-4f);
    EXPECT_EQ(hit->rigidbody != nullptr, std::string(c.first) == "Far") << "only Far belongs to a body";
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RaycastThroughARow,
    ::testing::Values(RayCase{"Everything", -1, false, engine::Physics::Infinity, "Near", 1.5f},
                      RayCase{"NotLayerZero", ~1, false, engine::Physics::Infinity, "Far", 5.5f},
                      RayCase{"TriggersWhenAsked", ~1, true, engine::Physics::Infinity, "Zone", 3.5f},
                      RayCase{"OnlyTheTriggersLayerWithoutTriggers", 1 << 8, false, engine::Physics::Infinity, nullptr, 0},
                      RayCase{"OnlyLayerNine", 1 << 9, true, 100, "Far", 5.5f},
                      RayCase{"TooShort", -1, false, 1.4f, nullptr, 0},
                      RayCase{"ZeroLength", -1, false, 0, nullptr, 0},
                      RayCase{"NoLayers", 0, true, 100, nullptr, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ColliderQueries, RaycastAllListsEveryHitNearestFirst) {
    Open(Row());
    const auto hits = physics().RaycastAll({0, 0, 0}, {1, 0, 0}, 100, -1, true);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Zone", "Far"}));
    // A failed comparison of the names does not end the test, so the size is asserted before the
    // hits are indexed.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(ColliderQueries, RaycastAllCanLeaveOutTheAskersOwnBodyAndOnlyIt) {
    // A walker standing on the ground, its capsule and a child's box on its body, a child
    // with a body of its own (a carried crate) under him: a probe from above him down.
    auto box = [](const char* name, float y, bool body) {
        json comps = json::array();
        if (body) comps.push_back({{"type", "Rigidbody"}, {"isKinematic", true}});
        comps.push_back({{"type", "BoxCollider"}, {"size", V(0.4f, 0.2f, 0.4f)}});
        return json{{"name", name}, {"position", V(0, y, 0)}, {"components", comps}};
    };
    // Child positions are relative to the walker at y = 1, so Belt's top is at 1.1, Crate's at 0.6
    // and the ground's at 0. From y = 3 the ray meets them at 1.9, 2.4 and 3 metres, after the
    // walker's capsule.
    Open(json::array(
        {{{"name", "Ground"}, {"position", V(0, -0.5f, 0)}, {"components", {{{"type", "BoxCollider"}, {"size", V(10, 1, 10)}}}}},
         {{"name", "Walker"},
          {"position", V(0, 1, 0)},
          {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "CapsuleCollider"}}}},
          {"children", {box("Belt", 0, false), box("Crate", -0.5f, true)}}}}));
    auto names = [](const std::vector<engine::ColliderHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.gameObject->name);
        return out;
    };
    const Vec3 from{0, 3, 0}, down{0, -1, 0};
    EXPECT_EQ(names(engine::Physics::RaycastAll(from, down)), (std::vector<std::string>{"Walker", "Belt", "Crate", "Ground"}));
    const auto* walker = Get<engine::Rigidbody>("Walker");
    // Belt has no body of its own, so it counts as part of the walker's and drops out with the
    // capsule. Crate is also a child of the walker but carries its own Rigidbody, so it stays.
    EXPECT_EQ(names(engine::Physics::RaycastAll(from, down, engine::Physics::Infinity, engine::Physics::AllLayers, false, walker)),
              (std::vector<std::string>{"Crate", "Ground"}))
        << "the crate's body is not the walker's";
}

TEST_F(ColliderQueries, ARayOfAnyLengthFindsTheGroundFarBelow) {
    // The ground's top is at -500 + 0.5 = -499.5, which is 500.5 below the start of the ray. No
    // length is passed, so the default has to reach that far.
    Open(json::array({{{"name", "Ground"}, {"position", V(0, -500, 0)}, {"components", {{{"type", "BoxCollider"}, {"size", V(10, 1, 10)}}}}}}));
    const auto hit = engine::Physics::Raycast({0, 1, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, "Ground");
    EXPECT_NEAR(hit->distance, 500.5f, 1e-2f);
}

struct OverlapCase {
    const char* name;
    int mask;
    bool triggers;
    std::vector<std::string> found;
};

class OverlapSphereOnARow : public SceneFixture, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapSphereOnARow, ListsEachColliderOnceInCreationOrder) {
    const OverlapCase& c = GetParam();
    Open(Row());
    std::vector<std::string> names;
    // The sphere spans x = 1.8 to 6.2, while Near ends at 2.5 and Far starts at 5.5. Both are only
    // partly inside, so overlapping is enough.
    for (engine::Collider* col : engine::Physics::OverlapSphere({4, 0, 0}, 2.2f, c.mask, c.triggers))
        names.push_back(col->gameObject().name);
    EXPECT_EQ(names, c.found);
}

// The order is that of creation, not of distance: Zone sits at the sphere's centre, yet comes
// second. Without the triggers flag it is left out even there.
INSTANTIATE_TEST_SUITE_P(Masks, OverlapSphereOnARow,
                         ::testing::Values(OverlapCase{"Solids", -1, false, {"Near", "Far"}},
                                           OverlapCase{"WithTriggers", -1, true, {"Near", "Zone", "Far"}},
                                           OverlapCase{"LayerNineOnly", 1 << 9, true, {"Far"}},
                                           OverlapCase{"LayerEightWithTriggers", 1 << 8, true, {"Zone"}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ColliderQueries, QueriesSeeCollidersAddedAndRemovedThisFrame) {
    Open(Row());
    engine::GameObject& coin = world->CreateObject("Coin");
    coin.transform().SetPosition({1, 0, 0});
    // The coin's front is at 1 - 0.25 = 0.75, ahead of Near at 1.5. No step runs between adding it
    // and the query.
    coin.AddComponent<engine::SphereCollider>()->radius = 0.25f;
    auto hit = physics().Raycast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, &coin) << "found before any physics step";
    coin.RemoveComponent<engine::SphereCollider>();
    hit = physics().Raycast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, "Near");
    At("Near")->SetActive(false);
    // Mask 1 keeps layer 0 only, where Near is the row's one object. With all layers the ray would
    // go on to Far and hide the result.
    EXPECT_FALSE(physics().Raycast({0, 0, 0}, {1, 0, 0}, 100, 1)) << "an inactive object has no colliders";
}

TEST_F(ColliderQueries, AStaticColliderMovedByItsTransformIsFoundWhereItIsAfterTheNextStep) {
    Open(Row());
    At("Near")->transform().SetPosition({2, 10, 0});
    // The query below relies on this step to carry the new transform over to physics.
    Step();
    const auto hit = physics().Raycast({2, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, "Near");
    EXPECT_NEAR(hit->point.y, 10.5f, 1e-4f);
    // Three metres cover Near's old place at 1.5 and end before Zone at 3.5, so a hit here could
    // only be the collider left behind.
    EXPECT_FALSE(physics().Raycast({0, 0, 0}, {1, 0, 0}, 3));
}

TEST_F(ColliderQueries, NoWorldOrNoPhysicsFindsNothing) {
    // With the fixture's world gone, the static calls must return an empty result instead of
    // reaching for a world.
    world.reset();
    EXPECT_FALSE(engine::Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(engine::Physics::OverlapSphere({0, 0, 0}, 10).empty());
}

}  // namespace
}  // namespace physics_test

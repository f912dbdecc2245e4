// Raycasts and sphere overlaps: layer masks, triggers, ordering, compound children.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// Along +X from the origin: a trigger at x = 3 (layer 0), boxes at x = 2 (layer 0),
// 4 (layer 1) and 6 (layer 2), each 0.5 m deep. Tags are 10 × x.
class Queries : public PhysicsFixture {
protected:
    // No step follows, so queries have to find bodies as soon as they are created. The boxes are
    // made in order of x, which makes creation order and distance from the origin agree.
    void SetUp() override {
        Box({2, 0, 0}, {0.25f, 0.5f, 0.5f}, 1, BodyType::Static, 0, 20);
        Box({3, 0, 0}, {0.25f, 0.5f, 0.5f}, 1, BodyType::Static, 0, 30, /*trigger=*/true);
        Box({4, 0, 0}, {0.25f, 0.5f, 0.5f}, 1, BodyType::Static, 1, 40);
        Box({6, 0, 0}, {0.25f, 0.5f, 0.5f}, 1, BodyType::Static, 2, 60);
    }
};

// The filter holds a layer mask, where bit n admits layer n, and then whether triggers count.
struct RayCase {
    const char* name;
    QueryFilter filter;
    std::vector<std::uint64_t> expectedTags;  ///< nearest first
};

class RaycastFilters : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastFilters, HitWhatTheMaskAndTriggerChoiceAllow) {
    const RayCase c = GetParam();
    const auto all = world.RaycastAll({0, 0, 0}, {1, 0, 0}, 10.0f, c.filter);
    std::vector<std::uint64_t> tags;
    for (const RaycastHit& h : all) tags.push_back(h.shapeTag);
    // Compared in order, so this checks the nearest-first sorting as well as the filter.
    EXPECT_EQ(tags, c.expectedTags);

    const auto first = world.Raycast({0, 0, 0}, {1, 0, 0}, 10.0f, c.filter);
    // The single raycast has to agree with the full list: a hit exactly when something is
    // expected, and then the nearest one. NoLayers expects nothing and returns before `first` is
    // read.
    ASSERT_EQ(first.has_value(), !c.expectedTags.empty());
    if (!first) return;
    EXPECT_EQ(first->shapeTag, c.expectedTags.front());
    // Tags are ten times x, and the near face is 0.25 m before the centre: tag 40 gives 4 - 0.25 =
    // 3.75. A new box has to keep to this tag rule.
    const float face = static_cast<float>(first->shapeTag) / 10.0f - 0.25f;
    EXPECT_NEAR(first->distance, face, 1e-3f);
    EXPECT_NEAR(first->point.x, face, 1e-3f);
    EXPECT_NEAR(first->normal.x, -1.0f, 1e-4f);
    EXPECT_TRUE(world.IsValid(first->body));
    EXPECT_EQ(world.UserTag(first->body), first->bodyTag);
}

// The empty filter admits all three layers but leaves the trigger out. 0b110 selects layers 1 and
// 2, and a mask of 0 finds nothing even with triggers allowed.
INSTANTIATE_TEST_SUITE_P(
    Filters, RaycastFilters,
    ::testing::Values(RayCase{"Everything", {}, {20, 40, 60}},
                      RayCase{"WithTriggers", {0xFFFFFFFFu, true}, {20, 30, 40, 60}},
                      RayCase{"LayersOneAndTwo", {0b110u, false}, {40, 60}},
                      RayCase{"LayerZeroWithTriggers", {0b1u, true}, {20, 30}},
                      RayCase{"NoLayers", {0u, true}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, RaycastStopsAtItsMaximumDistance) {
    // The first face is at 1.75 m, so 1.7 m falls short and 1.8 m reaches it.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, 1.7f).has_value());
    EXPECT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, 1.8f).has_value());
    // Within 4 m lie the faces at 1.75 and 3.75; the trigger at 2.75 is skipped by default and the
    // last box starts at 5.75.
    EXPECT_EQ(world.RaycastAll({0, 0, 0}, {1, 0, 0}, 4.0f).size(), 2u);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 10.0f).has_value()) << "no direction, no ray";
}

struct OverlapCase {
    const char* name;
    Vec3 centre;
    float radius;
    QueryFilter filter;
    std::vector<std::uint64_t> expectedTags;  ///< creation order
};

class SphereOverlaps : public Queries, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(SphereOverlaps, ListOverlappingShapesInCreationOrder) {
    const OverlapCase c = GetParam();
    std::vector<std::uint64_t> tags;
    for (const OverlapHit& h : world.SphereOverlap(c.centre, c.radius, c.filter)) tags.push_back(h.shapeTag);
    // The order is that of creation, not distance. The "Everything" case shows the difference: its
    // sphere is centred on box 40, yet 20 has to come first.
    EXPECT_EQ(tags, c.expectedTags);
}

// A 1 m sphere at x = 3 spans 2 to 4 and reaches 0.25 m into the boxes on either side. "JustShort"
// ends at 1.2 + 0.5 = 1.7, just before the face at 1.75.
INSTANTIATE_TEST_SUITE_P(
    Filters, SphereOverlaps,
    ::testing::Values(OverlapCase{"AroundTheTrigger", {3, 0, 0}, 1.0f, {}, {20, 40}},
                      OverlapCase{"AroundTheTriggerWithTriggers", {3, 0, 0}, 1.0f, {0xFFFFFFFFu, true}, {20, 30, 40}},
                      OverlapCase{"MaskedToLayerOne", {3, 0, 0}, 1.0f, {0b10u, true}, {40}},
                      OverlapCase{"JustShort", {1.2f, 0, 0}, 0.5f, {}, {}},
                      OverlapCase{"Everything", {4, 0, 0}, 3.0f, {0xFFFFFFFFu, true}, {20, 30, 40, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, RaycastAndOverlapNameTheChildOfACompound) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.position = {0, 0, 5};
    for (int i = 0; i < 3; ++i) {
        ShapeDesc s = ShapeDesc::Box({0.4f, 0.4f, 0.4f});
        // The children sit at x = -1, 0 and 1 and are 0.8 m wide, which leaves 0.2 m gaps, so each
        // ray below can meet just one of them.
        s.offset = {static_cast<float>(i - 1), 0, 0};
        s.userTag = 70 + static_cast<std::uint64_t>(i);
        d.shapes.push_back(s);
    }
    const BodyId row = world.CreateBody(d);
    for (int i = 0; i < 3; ++i) {
        const auto hit = world.Raycast({static_cast<float>(i - 1), 0, 0}, {0, 0, 1}, 10.0f);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->body, row);
        EXPECT_EQ(hit->shapeTag, 70u + static_cast<std::uint64_t>(i));
        // Shapes() has to list the children in the order they were added to the description, so an
        // index there matches the index here.
        EXPECT_EQ(hit->shape, world.Shapes(row)[static_cast<std::size_t>(i)]);
    }
    // The sphere spans x = 0.8 to 1.2, well inside the third child (0.6 to 1.4), so exactly one
    // shape is reported although all three belong to the same body.
    const auto hits = world.SphereOverlap({1.0f, 0, 5}, 0.2f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].shapeTag, 72u);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Both ways of moving are covered, a kinematic target and a velocity, since queries must follow
// either. The bodies are 10 m apart in z so that they do not meet.
TEST_F(PhysicsFixture, QueriesAfterAStepFindBodiesWhereTheyNowAre) {
    const BodyId mover = Box({0, 0, 0}, {0.25f, 0.25f, 0.25f}, 1, BodyType::Kinematic);
    const BodyId thrown = Sphere({0, 0, 10}, 0.25f);
    world.SetUseGravity(thrown, false);
    world.SetVelocity(thrown, {100, 0, 0});  // 2 m per step
    world.Step();
    // The target is set before the second step, which carries the body there.
    world.MoveKinematic(mover, {3, 0, 0}, Quat{});
    world.Step();
    const auto hitMover = world.Raycast({3, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hitMover.has_value());
    EXPECT_EQ(hitMover->body, mover);
    // The starting place has to be empty as well: a stale entry left in the query structure would
    // still be hit here.
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10).has_value());
    const Vec3 at = world.Position(thrown);
    // Two steps of 2 m each; without gravity the path stays straight.
    EXPECT_NEAR(at.x, 4.0f, 1e-3f);
    const auto hitThrown = world.Raycast(at + Vec3{0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hitThrown.has_value());
    EXPECT_EQ(hitThrown->body, thrown);
    EXPECT_EQ(world.SphereOverlap(at, 0.1f).size(), 1u);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// One static body per shape kind, each turned and off its body's centre, so a sphere
// overlap has to take both frames into account: a box 2 × 1 × 0.5 m turned 90° about Y
// (its long side along Z), a capsule of radius 0.5 and height 3 lying along X (turned 90°
// about Z), a sphere of radius 1, and a convex hull (a unit tetrahedron-like wedge).
struct ShapeOverlapCase {
    const char* name;
    Vec3 centre;
    float radius;
    // Because 0 stands for no hit, a shape in this suite needs a tag other than 0.
    std::uint64_t expectedTag;  ///< 0: nothing touched
};

class SphereOverlapShapes : public PhysicsFixture, public ::testing::WithParamInterface<ShapeOverlapCase> {
protected:
    void SetUp() override {
        // Half extents of 1 along X and 0.25 along Z swap when turned 90° about Y. The bodies
        // stand 10 m apart, so a test sphere can touch at most one of them and a single expected
        // tag is enough.
        Add({0, 0, 0}, ShapeDesc::Box({1.0f, 0.5f, 0.25f}), Quat::Euler({0, 90, 0}), 1);
        Add({10, 0, 0}, ShapeDesc::Capsule(0.5f, 3.0f), Quat::Euler({0, 0, 90}), 2);
        Add({20, 0, 0}, ShapeDesc::Sphere(1.0f), Quat{}, 3);
        Add({30, 0, 0}, ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Quat{}, 4);
    }
    /// A static body at `at` whose one shape sits 1 m above its centre, turned by `turn`.
    void Add(Vec3 at, ShapeDesc s, Quat turn, std::uint64_t tag) {
        BodyDesc d;
        d.type = BodyType::Static;
        // The body is lowered by the same 1 m that the shape is raised, so the shape's centre ends
        // up at `at`. If a query ignored the offset, it would look for the shape 1 m too low.
        d.position = at - Vec3{0, 1, 0};
        s.offset = {0, 1, 0};
        s.rotation = turn;
        s.userTag = tag;
        d.shapes.push_back(s);
        world.CreateBody(d);
    }
};

TEST_P(SphereOverlapShapes, TouchOnlyWhereTheTurnedShapeIs) {
    const ShapeOverlapCase c = GetParam();
    const auto hits = world.SphereOverlap(c.centre, c.radius);
    std::vector<std::uint64_t> tags;
    for (const OverlapHit& h : hits) tags.push_back(h.shapeTag);
    EXPECT_EQ(tags, c.expectedTag ? std::vector<std::uint64_t>{c.expectedTag} : std::vector<std::uint64_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SphereOverlapShapes,
    ::testing::Values(
        // Box: 1 m along Z from its centre, 0.25 m along X.
        ShapeOverlapCase{"BoxAlongItsLongSide", {0, 0, 1.4f}, 0.5f, 1},
        ShapeOverlapCase{"BoxPastItsLongSide", {0, 0, 1.6f}, 0.5f, 0},
        ShapeOverlapCase{"BoxBesideItsThinSide", {0.65f, 0, 0}, 0.5f, 1},
        ShapeOverlapCase{"BoxPastItsThinSide", {0.85f, 0, 0}, 0.5f, 0},
        ShapeOverlapCase{"BoxPastItsCorner", {0.25f + 0.45f, 0.5f + 0.45f, 1.0f + 0.45f}, 0.7f, 0},
        // Capsule: its ends 1.5 m from its centre along X.
        ShapeOverlapCase{"CapsuleAtItsEnd", {11.9f, 0, 0}, 0.5f, 2},
        ShapeOverlapCase{"CapsulePastItsEnd", {12.1f, 0, 0}, 0.5f, 0},
        ShapeOverlapCase{"CapsuleBesideItsMiddle", {10.9f, 0, 0.9f}, 0.5f, 2},
        ShapeOverlapCase{"CapsuleAboveItsMiddle", {10, 1.1f, 0}, 0.5f, 0},
        ShapeOverlapCase{"SphereJustTouched", {21.9f, 0, 0}, 1.0f, 3},
        ShapeOverlapCase{"SphereJustMissed", {22.1f, 0, 0}, 1.0f, 0},
        // The hull's slanted face x + y + z = 1 (Bullet's own test).
        ShapeOverlapCase{"HullAtItsCorner", {30.1f, 0.1f, 0.1f}, 0.2f, 4},
        ShapeOverlapCase{"HullOffItsSlantedFace", {31.0f, 0.6f, 0.6f}, 0.3f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test

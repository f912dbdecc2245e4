// World poses under a moved, turned and scaled parent: the kept world matrix, rotation and
// inverse follow every change up the tree, and setting position and rotation together gives
// what setting them one after the other gives.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace test {
namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

// Compares each component on its own with an absolute tolerance of 1e-4, because world poses go
// through float rotations and scales and rarely come out exact. The text in what tells apart
// several checks made in one test.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class TransformTest : public ::testing::Test {
protected:
    // Must stay the first member: the references below are initialised in declaration order and
    // each needs the world, and then its parent, to exist already. Together they form the chain
    // Root, Parent, Child, Leaf.
    engine::World world{engine::Project{}};
    Transform& root = world.CreateObject("Root").transform();
    Transform& parent = world.CreateObject("Parent", &root).transform();
    Transform& child = world.CreateObject("Child", &parent).transform();
    Transform& leaf = world.CreateObject("Leaf", &child).transform();

    // Root and parent are turned about different axes, so applying the steps in the wrong order
    // moves the child visibly. The leaf is left untouched: whatever it shows later comes from
    // above.
    void SetUp() override {
        root.SetLocalPosition({1, 2, 3});
        root.SetLocalRotation(Quat::Euler({0, 30, 0}));
        parent.SetLocalPosition({-2, 0, 1});
        parent.SetLocalRotation(Quat::Euler({10, 0, 20}));
        // Uneven on purpose: with equal factors, scaling before or after the rotation would give
        // the same point.
        parent.SetLocalScale({2, 1, 0.5f});
        child.SetLocalPosition({0.5f, 1, -1});
    }
};

struct AncestorChange {
    const char* name;
    std::function<void(Transform& root, Transform& parent)> change;
};

class TransformAfterAncestorChange : public TransformTest, public ::testing::WithParamInterface<AncestorChange> {};

TEST_P(TransformAfterAncestorChange, PlacesByWorldPositionWhereAsked) {
    // Read everything once so every kept pose is filled, then change an ancestor.
    (void)leaf.position();
    (void)leaf.rotation();
    (void)child.InverseTransformPoint({0, 0, 0});
    // From here a stale matrix or inverse shows up as a wrong place, since SetPosition has to
    // convert through the changed ancestors.
    GetParam().change(root, parent);
    const Vec3 want{4, -1, 7};
    const Quat turn = Quat::Euler({0, 45, 0});
    child.SetPosition(want);
    ExpectNear(child.position(), want, "SetPosition");
    ExpectNear(child.InverseTransformPoint(want), {0, 0, 0}, "InverseTransformPoint of its own position");
    // One unit further along x, to (5, -1, 7), so the position left by the earlier SetPosition
    // cannot pass for this one.
    child.SetPositionAndRotation(want + Vec3{1, 0, 0}, turn);
    ExpectNear(child.position(), want + Vec3{1, 0, 0}, "SetPositionAndRotation, position");
    ExpectNear(child.forward(), turn * Vec3::forward(), "SetPositionAndRotation, rotation");
    // The leaf was read before the change and never set since, so its kept pose must have been
    // renewed through the child.
    ExpectNear(leaf.position(), child.TransformPoint(leaf.localPosition()), "the leaf follows");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TransformAfterAncestorChange,
    ::testing::Values(AncestorChange{"RootMoved", [](Transform& r, Transform&) { r.SetPosition({5, 0, -3}); }},
                      AncestorChange{"RootTurned", [](Transform& r, Transform&) { r.SetRotation(Quat::Euler({0, 90, 0})); }},
                      AncestorChange{"ParentScaled", [](Transform&, Transform& p) { p.SetLocalScale({1, 3, 1}); }},
                      AncestorChange{"ParentMovedAndTurnedAtOnce",
                                     [](Transform&, Transform& p) { p.SetPositionAndRotation({0, 4, 0}, Quat::Euler({0, 0, 90})); }},
                      AncestorChange{"ParentReparented", [](Transform&, Transform& p) { p.SetParent(nullptr); }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(TransformTest, PositionAndRotationTogetherMatchOneAfterTheOtherAsOneChange) {
    Transform& twin = world.CreateObject("Twin", &parent).transform();
    const Vec3 p{3, 1, -2};
    const Quat q = Quat::Euler({15, 200, -40});
    child.SetPosition(p);
    child.SetRotation(q);
    // Both counts are taken after the child's own two setters, so only the calls that follow are
    // measured.
    const std::uint32_t twinBefore = twin.changeCount();
    const std::uint32_t leafBefore = leaf.changeCount();
    twin.SetPositionAndRotation(p, q);
    // Plain equality can be asked for because twin and child share a parent and are given the same
    // world pose.
    EXPECT_EQ(twin.localPosition(), child.localPosition()) << "the very same values";
    EXPECT_EQ(twin.localRotation(), child.localRotation());
    EXPECT_EQ(twin.changeCount(), twinBefore + 1) << "one change";

    child.SetLocalPositionAndRotation({1, 2, 3}, Quat::Euler({0, 90, 0}));
    EXPECT_EQ(leaf.changeCount(), leafBefore + 1) << "the change reaches the descendants, once";
    Transform& copy = world.CreateObject("Copy", &parent).transform();
    copy.SetLocalPosition({1, 2, 3});
    copy.SetLocalRotation(Quat::Euler({0, 90, 0}));
    EXPECT_EQ(child.localRotation(), copy.localRotation()) << "normalised alike";
}

}  // namespace
}  // namespace test

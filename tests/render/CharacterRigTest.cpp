// The character rig: parts, props and where each pose puts the body (no GL needed).
#include <gtest/gtest.h>

#include "engine/render/CharacterRig.h"

namespace engine {
namespace {

// Builds characters into lists of draw items and checks where the parts end up, all on the CPU.
// FakeMeshes hands out made-up mesh handles, since BuildCharacter is judged here by its draw items
// and nothing is drawn. Each test varies pose, placement, appearance or amount and compares the
// lists that come back. CentreBounds reduces a list to the box round its part centres, and the top
// of that box tells one pose from another.
PrimitiveMeshes FakeMeshes() {
    PrimitiveMeshes m;
    // Each shape gets its own non-zero id, 1 for the first, and the outline test expects the mesh
    // of every part to be Valid().
    for (int i = 0; i < kPrimitiveShapeCount; ++i) m.ids[i] = {static_cast<std::uint32_t>(i + 1), 1};
    return m;
}

struct Bounds {
    // Starts inside out, so the first centre replaces both corners. An empty list leaves lo above
    // hi.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
// Bounds of the part centres, which is enough to tell standing from lying.
Bounds CentreBounds(const std::vector<DrawItem>& items) {
    Bounds b;
    for (const DrawItem& it : items) {
        // m[3] holds the translation of the model matrix, so this is the part's origin in the
        // world and ignores the part's size.
        Vec3 c{it.model.m[3][0], it.model.m[3][1], it.model.m[3][2]};
        b.lo = {std::min(b.lo.x, c.x), std::min(b.lo.y, c.y), std::min(b.lo.z, c.z)};
        b.hi = {std::max(b.hi.x, c.x), std::max(b.hi.y, c.y), std::max(b.hi.z, c.z)};
    }
    return b;
}

TEST(CharacterRig, PropsAddPartsAndTheOutlineReachesEveryPart) {
    PrimitiveMeshes meshes = FakeMeshes();
    CharacterAppearance plain;
    std::vector<DrawItem> bare, dressed;
    BuildCharacter(meshes, plain, {}, {}, bare);
    CharacterAppearance officer = plain;
    officer.hat = HatStyle::PeakedCap;
    officer.baton = true;
    officer.showBelt = true;
    OutlineStyle line{{1, 1, 0}, 5};
    BuildCharacter(meshes, officer, {}, {}, dressed, line);
    EXPECT_EQ(bare.size(), 14u) << "legs 2x3, torso, head, 2 eyes, arms 2x2";
    EXPECT_EQ(dressed.size(), 14u + 4 + 1 + 1) << "cap of 4 parts, baton, belt";
    for (const DrawItem& it : dressed) {
        EXPECT_TRUE(it.mesh.Valid());
        EXPECT_EQ(it.outline.width, 5);
    }
}

TEST(CharacterRig, PosesPlaceTheBodyWhereTheyShould) {
    PrimitiveMeshes meshes = FakeMeshes();
    struct Case { CharacterPose pose; float minTop, maxTop; };
    // Highest part centre above the ground, metres: the head when standing (1.64), the
    // hands when they go up, everything low when lying.
    const Case cases[] = {
        {CharacterPose::Idle, 1.6f, 1.75f},       {CharacterPose::Run, 1.55f, 1.75f},
        {CharacterPose::Caught, 1.8f, 2.1f},     {CharacterPose::KnockedDown, 0.1f, 0.5f},
        {CharacterPose::Sitting, 1.2f, 1.4f},     {CharacterPose::Cheering, 1.8f, 2.2f},
        {CharacterPose::Climbing, 1.75f, 2.1f},
    };
    for (const Case& c : cases)
        for (float phase : {0.0f, 0.25f, 0.6f}) {
            // A fresh list for each build keeps the bounds to this one pose and phase.
            std::vector<DrawItem> items;
            BuildCharacter(meshes, {}, {c.pose, phase, 1}, {}, items);
            Bounds b = CentreBounds(items);
            SCOPED_TRACE(testing::Message() << "pose " << static_cast<int>(c.pose) << " phase " << phase);
            EXPECT_GE(b.lo.y, -0.05f) << "nothing below the ground";
            EXPECT_GE(b.hi.y, c.minTop);
            EXPECT_LE(b.hi.y, c.maxTop);
        }
}

TEST(CharacterRig, PlacementMovesTurnsAndScalesTheWholeBody) {
    PrimitiveMeshes meshes = FakeMeshes();
    std::vector<DrawItem> base, moved;
    BuildCharacter(meshes, {}, {CharacterPose::Run, 0.3f, 1}, {}, base);
    CharacterPlacement p{{5, 0, -2}, Quat::Euler({0, 90, 0}), 2};
    BuildCharacter(meshes, {}, {CharacterPose::Run, 0.3f, 1}, p, moved);
    // Must stop here on a mismatch, because the loop indexes both lists with the same i and relies
    // on parts coming out in the same order.
    ASSERT_EQ(base.size(), moved.size());
    for (std::size_t i = 0; i < base.size(); ++i) {
        Vec3 a{base[i].model.m[3][0], base[i].model.m[3][1], base[i].model.m[3][2]};
        Vec3 b{moved[i].model.m[3][0], moved[i].model.m[3][1], moved[i].model.m[3][2]};
        // Scale first, then turn, then move. A part at (0, 1.5, 0) grows to (0, 3, 0), stays there
        // under a turn about Y, and lands at (5, 3, -2).
        Vec3 expected = p.position + p.rotation * (a * 2.0f);
        EXPECT_NEAR(Distance(b, expected), 0, 1e-4f);
    }
}

TEST(CharacterRig, AmountBlendsFromIdleIntoThePose) {
    PrimitiveMeshes meshes = FakeMeshes();
    std::vector<DrawItem> idle, none, half, full;
    BuildCharacter(meshes, {}, {CharacterPose::Idle, 0, 1}, {}, idle);
    BuildCharacter(meshes, {}, {CharacterPose::KnockedDown, 0, 0}, {}, none);
    BuildCharacter(meshes, {}, {CharacterPose::KnockedDown, 0, 0.5f}, {}, half);
    BuildCharacter(meshes, {}, {CharacterPose::KnockedDown, 0, 1}, {}, full);
    float topIdle = CentreBounds(idle).hi.y, topNone = CentreBounds(none).hi.y;
    float topHalf = CentreBounds(half).hi.y, topFull = CentreBounds(full).hi.y;
    // An amount of 0 has to give the idle height even though the pose asked for is KnockedDown;
    // 0.5 then has to fall strictly between idle and lying.
    EXPECT_NEAR(topNone, topIdle, 1e-5f);
    EXPECT_LT(topHalf, topIdle);
    EXPECT_GT(topHalf, topFull);
}

}  // namespace
}  // namespace engine

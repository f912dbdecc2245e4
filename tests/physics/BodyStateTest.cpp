// Body state and run-time changes: frozen axes, kinematic pushing, continuous detection,
// waking on removal, shapes added at run time, joints, shape sharing and bad descriptions.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

class BodyState : public PhysicsFixture {};

// Both masks are combinations of Axes bits; a set bit means that axis is frozen.
struct FreezeCase {
    const char* name;
    std::uint8_t position, rotation;
};

class FrozenAxes : public PhysicsFixture, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FrozenAxes, StayFrozenThroughFallsForcesAndHits) {
    const FreezeCase c = GetParam();
    Floor();
    // A box dropped corner-first onto the floor, pushed sideways and spun: every free axis moves.
    BodyDesc d;
    d.position = {0, 2, 0};
    d.rotation = Quat::Euler({30, 20, 10});
    d.freezePosition = c.position;
    d.freezeRotation = c.rotation;
    d.shapes.push_back(ShapeDesc::Box({0.3f, 0.3f, 0.3f}));
    const BodyId b = world.CreateBody(d);
    world.SetVelocity(b, {1, 0, -1});  // frozen components are dropped
    // The reference pose is read back from the world rather than taken from the description, so
    // the exact comparisons below measure only what changes during the steps.
    const Vec3 p0 = world.Position(b);
    const Quat r0 = world.Rotation(b);
    for (int i = 0; i < 120; ++i) {
        // The push comes in 12 of the 120 steps, so the frozen axes are loaded again and again and
        // not only at the start.
        if (i % 10 == 0) {
            world.AddForce(b, {40, 20, 30});
            world.AddTorque(b, {3, 2, 1});
        }
        world.Step();
        const Vec3 p = world.Position(b);
        if (c.position & Axes::X) {
            // Exact equality is intended: a frozen coordinate may not drift by even a rounding
            // error.
            ASSERT_EQ(p.x, p0.x) << "step " << i;
        }
        if (c.position & Axes::Y) {
            ASSERT_EQ(p.y, p0.y) << "step " << i;
        }
        if (c.position & Axes::Z) {
            ASSERT_EQ(p.z, p0.z) << "step " << i;
        }
        // An orientation can't be split cleanly into separate axes while some of them are free, so
        // each frozen axis is checked through its angular velocity. The whole rotation is compared
        // only when all three are frozen.
        const Vec3 w = world.AngularVelocity(b);
        if (c.rotation & Axes::X) {
            ASSERT_EQ(w.x, 0.0f) << "step " << i;
        }
        if (c.rotation & Axes::Y) {
            ASSERT_EQ(w.y, 0.0f) << "step " << i;
        }
        if (c.rotation & Axes::Z) {
            ASSERT_EQ(w.z, 0.0f) << "step " << i;
        }
    }
    if (c.rotation == Axes::All) {
        EXPECT_LT(Quat::Angle(world.Rotation(b), r0), 1e-3f);
    }
    // The free axes did move.
    const Vec3 p = world.Position(b);
    // Guards against an empty pass: a body that never moved would satisfy every frozen-axis check
    // above.
    if (!(c.position & Axes::X)) {
        EXPECT_GT(std::fabs(p.x - p0.x), 0.1f);
    }
    if (!(c.position & Axes::Z)) {
        EXPECT_GT(std::fabs(p.z - p0.z), 0.1f);
    }
}

// HeightAndTilt leaves only the turn about y free. PlaneXZ is the opposite arrangement: the box
// can fall and tilt but not slide or turn about y.
INSTANTIATE_TEST_SUITE_P(Axes, FrozenAxes,
                         ::testing::Values(FreezeCase{"HeightOnly", Axes::Y, Axes::None},
                                           FreezeCase{"HeightAndTilt", Axes::Y, Axes::X | Axes::Z},
                                           FreezeCase{"AllRotation", Axes::None, Axes::All},
                                           FreezeCase{"PlaneXZ", Axes::X | Axes::Z, Axes::Y}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyState, FreezingLaterStopsMotionAlreadyUnderway) {
    const BodyId b = Sphere({0, 10, 0}, 0.2f);
    Run(20);
    // The sphere must already be falling, so that the freeze has a velocity to cancel and not just
    // gravity to resist.
    ASSERT_LT(world.Velocity(b).y, -1.0f);
    world.SetFreezePosition(b, Axes::Y);
    const float y = world.Position(b).y;
    Run(20);
    EXPECT_EQ(world.Position(b).y, y);
}

TEST_F(BodyState, KinematicBoxMovedIntoADynamicBoxPushesIt) {
    Floor();
    const BodyId pusher = Box({-2, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1, BodyType::Kinematic);
    const BodyId crate = Box({0.2f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 5.0f);
    Run(60);  // the crate settles and falls asleep; kinematic bodies must wake it
    for (int i = 1; i <= 100; ++i) {
        // The target is counted from the start position, so rounding doesn't build up over the
        // loop. The pusher's face starts at x = -1.5 and the crate's near side at -0.3, so contact
        // comes after about 1.2 / 0.03 = 40 steps.
        world.MoveKinematic(pusher, {-2.0f + 0.03f * static_cast<float>(i), 0.5f, 0}, Quat{});
        world.Step();
    }
    EXPECT_NEAR(world.Position(pusher).x, 1.0f, 1e-4f);
    // The pusher ends at x = 1 with its face at 1.5, so a crate 0.5 m deep on each side has its
    // centre near 2. The bound of 1.9 leaves room for slight overlap.
    EXPECT_GT(world.Position(crate).x, 1.9f) << "pushed ahead of the pusher's face at x = 1.5";
    // A kinematic body's velocity follows from how far it was moved in the step: 0.03 m in 0.02 s
    // is 1.5 m/s.
    EXPECT_NEAR(world.Velocity(pusher).x, 0.03f / PhysicsWorld::kFixedStep, 1e-3f);
    EXPECT_NEAR(world.Position(pusher).y, 0.5f, 1e-6f) << "kinematic bodies are not pushed back";
}

class ThinWall : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ThinWall, StopsAFastBallOnlyWithContinuousDetection) {
    const bool continuous = GetParam();
    Box({5, 0, 0}, {0.05f, 2, 2}, 1, BodyType::Static);
    BodyDesc d;
    d.useGravity = false;
    d.continuous = continuous;
    d.shapes.push_back(ShapeDesc::Sphere(0.1f));
    const BodyId ball = world.CreateBody(d);
    // The wall fills x = 4.95 to 5.05. Tested only at the end of each step, the ball is at 3 and
    // then at 6, and never touches it.
    world.SetVelocity(ball, {150, 0, 0});  // 3 m per step, 30 ball radii
    Run(10);
    if (continuous) {
        EXPECT_LT(world.Position(ball).x, 5.0f);
    } else {
        // The discrete run confirms that the ball really is fast enough to skip the wall; without
        // it the continuous run would prove little.
        EXPECT_GT(world.Position(ball).x, 5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ThinWall, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Continuous" : "Discrete"; });

enum class FloorLoss { DestroyBody, RemoveShape, BecomeTrigger };

class SupportRemoved : public PhysicsFixture, public ::testing::WithParamInterface<FloorLoss> {};

TEST_P(SupportRemoved, WakesTheSleepingBodyOnIt) {
    const BodyId floor = Floor();
    const BodyId box = Box({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    Run(200);
    // The box has to be asleep first. A body that is still awake would fall anyway and hide a
    // missing wake-up.
    ASSERT_TRUE(world.IsSleeping(box));
    switch (GetParam()) {
        case FloorLoss::DestroyBody: world.DestroyBody(floor); break;
        case FloorLoss::RemoveShape: world.RemoveShape(world.Shapes(floor)[0]); break;
        // The solid shape is replaced by a trigger of the same size. The floor body still has a
        // shape in the same place, but a trigger reports overlaps without holding anything up.
        case FloorLoss::BecomeTrigger: {
            ShapeDesc s = ShapeDesc::Box({20, 0.5f, 20});
            s.trigger = true;
            world.RemoveShape(world.Shapes(floor)[0]);
            world.AddShape(floor, s);
            break;
        }
    }
    Run(25);
    EXPECT_FALSE(world.IsSleeping(box));
    // 25 steps are 0.5 s, about 1.2 m of free fall, which takes the centre from 0.5 to roughly
    // -0.7. A box left asleep would still be at 0.5.
    EXPECT_LT(world.Position(box).y, -0.5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, SupportRemoved,
                         ::testing::Values(FloorLoss::DestroyBody, FloorLoss::RemoveShape, FloorLoss::BecomeTrigger));

TEST_F(BodyState, ShapesAddedAtRunTimeCollideAndKeepTheirTags) {
    Floor();
    BodyDesc d;
    d.position = {0, 3, 0};
    // A body without shapes is valid; it just has nothing to collide with until AddShape.
    const BodyId b = world.CreateBody(d);  // no shape yet
    ASSERT_TRUE(world.IsValid(b));
    ShapeDesc s = ShapeDesc::Capsule(0.3f, 1.6f);
    s.userTag = 9;
    const ShapeId capsule = world.AddShape(b, s);
    ASSERT_TRUE(world.IsValid(capsule));
    EXPECT_EQ(world.ShapeBody(capsule), b);
    // Without this the capsule could topple and come to rest on its side at its radius, 0.3,
    // instead of standing at half its height, 1.6 / 2 = 0.8.
    world.SetFreezeRotation(b, Axes::All);
    const auto events = Run(100);
    EXPECT_NEAR(world.Position(b).y, 0.8f, 0.03f) << "standing on its lower cap";
    // Resting contact lasts for many steps but counts as a single enter.
    EXPECT_EQ(Count(events, ContactEventType::CollisionEnter), 1);
    world.RemoveShape(capsule);
    EXPECT_FALSE(world.IsValid(capsule));
    EXPECT_TRUE(world.Shapes(b).empty());
    // Removing the touching shape must still close the contact: the exit arrives with the next
    // step, although the shape's handle is already invalid.
    EXPECT_EQ(Count(StepOnce(), ContactEventType::CollisionExit), 1);
}

TEST_F(BodyState, ShapesMoveAndChangeAtRunTime) {
    BodyDesc d;
    d.type = BodyType::Static;
    for (float x : {0.0f, 2.0f}) {
        ShapeDesc s = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
        s.offset = {x, 0, 0};
        d.shapes.push_back(s);
    }
    const BodyId wall = world.CreateBody(d);
    // Shapes are listed in the order the description gave them, so index 1 is the box at x = 2.
    const ShapeId second = world.Shapes(wall)[1];
    world.SetShapePose(second, {0, 0, 4}, Quat{});
    // The ray goes through the old place at x = 2 and must miss, so the move leaves no collision
    // behind. The body sits at the origin, so the shape's local pose is also its world pose.
    EXPECT_FALSE(world.Raycast({2, 5, 0}, {0, -1, 0}, 10).has_value());
    const auto hit = world.Raycast({0, 5, 4}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, second);

    world.SetShapeTrigger(second, true);
    EXPECT_TRUE(world.IsTrigger(second));
    EXPECT_FALSE(world.Raycast({0, 5, 4}, {0, -1, 0}, 10).has_value());
    // A ray ignores triggers by default; the true in the filter makes it report them.
    EXPECT_TRUE(world.Raycast({0, 5, 4}, {0, -1, 0}, 10, {0xFFFFFFFFu, true}).has_value());

    // A fully bouncy ball on a dead floor: the average, 0.5, returns a quarter of the drop
    // (Bullet's own product rule would give no bounce at all).
    const BodyId ball = Sphere({0, 2.5f, 0}, 0.25f);
    world.SetShapeMaterial(world.Shapes(ball)[0], {0.5f, 1.0f});
    EXPECT_EQ(world.ShapeMaterial(world.Shapes(ball)[0]).restitution, 1.0f);
    float peakAfterBounce = 0;
    bool bounced = false;
    for (int i = 0; i < 120; ++i) {
        world.Step();
        // The peak is recorded only after the ball first moves upward; otherwise the release
        // height of 2.5 would be the maximum. A rebound speed of 0.5 gives 0.5² = 0.25 of the 1.75
        // m drop, so the expected peak is 0.75 + 0.4375 = 1.1875.
        bounced = bounced || world.Velocity(ball).y > 0;
        if (bounced) peakAfterBounce = std::max(peakAfterBounce, world.Position(ball).y);
    }
    // Dropped from 1.75 m above the wall's top at 0.5 m, centre 0.25 m above the surface.
    EXPECT_NEAR(peakAfterBounce, 0.5f + 0.25f + 1.75f * 0.25f, 0.15f);
}

TEST_F(BodyState, SwitchingKinematicOffLetsTheBodyFall) {
    const BodyId door = Box({0, 5, 0}, {0.5f, 1, 0.1f}, 10.0f, BodyType::Kinematic);
    Run(20);
    EXPECT_EQ(world.Position(door).y, 5.0f);
    world.SetKinematic(door, false);
    EXPECT_EQ(world.Type(door), BodyType::Dynamic);
    // Bullet gives kinematic bodies zero mass, so the 10 kg from creation has to be kept aside and
    // restored on the switch to dynamic.
    EXPECT_EQ(world.Mass(door), 10.0f);
    Run(30);
    EXPECT_LT(world.Position(door).y, 4.0f);
}

TEST_F(BodyState, BallJointHangsARodFromAMovingBody) {
    const BodyId holder = Box({0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1, BodyType::Kinematic);
    // A 1 m rod hanging by its top end from the holder's underside, let go 40 degrees out.
    const Quat tilt = Quat::AngleAxis(40, {1, 0, 0});
    const BodyId rod = Box(Vec3{0, 4.8f, 0} - tilt * Vec3{0, 0.5f, 0}, {0.05f, 0.5f, 0.05f}, 2.0f);
    // The rod's centre was placed half a rod length from the pivot along the tilted axis. Applying
    // the same tilt here brings its top end to (0, 4.8, 0), and this must precede the joint, which
    // is made at that point.
    world.SetPose(rod, world.Position(rod), tilt);
    ASSERT_TRUE(world.IsValid(world.CreateBallJoint(rod, holder, {0, 4.8f, 0})));
    float swing = 0;
    for (int i = 1; i <= 150; ++i) {
        const Vec3 holderAt{0.03f * static_cast<float>(i), 5, 0};
        world.MoveKinematic(holder, holderAt, Quat{});
        world.Step();
        // The rod's top in its own frame is compared with the holder's underside, 0.2 below its
        // centre, while the holder travels 4.5 m along x. The joint may stretch by less than 1 cm
        // in any step.
        const Vec3 top = world.TransformPoint(rod, {0, 0.5f, 0});
        ASSERT_LT(Distance(top, world.Position(holder) - Vec3{0, 0.2f, 0}), 0.01f) << "step " << i;
        // Swing is measured along z because the holder moves only along x.
        swing = std::max(swing, std::fabs(world.Position(rod).z));
    }
    EXPECT_GT(swing, 0.1f) << "it swings about the pivot";
}

TEST_F(BodyState, FixedJointCarriesABodyWithItsHolder) {
    Floor();
    const BodyId holder = Box({0, 3, 0}, {0.3f, 0.3f, 0.3f}, 5.0f);
    const BodyId held = Sphere({0, 2.2f, 0}, 0.2f, 1.0f);
    const JointId j = world.CreateFixedJoint(held, holder);
    ASSERT_TRUE(world.IsValid(j));
    Run(100);
    // The bodies start 3 - 2.2 = 0.8 m apart, and the joint must keep that distance through the
    // fall and the landing. The ball is the lower one and stops with its centre one radius, 0.2,
    // above the floor.
    EXPECT_NEAR(Distance(world.Position(held), world.Position(holder)), 0.8f, 0.02f);
    EXPECT_NEAR(world.Position(held).y, 0.2f, 0.05f) << "the pair came down together";
    world.DestroyBody(holder);
    EXPECT_FALSE(world.IsValid(j)) << "a joint goes with either of its bodies";
    // The joint went with its holder, so this handle is already stale and destroying it must do
    // nothing.
    world.DestroyJoint(j);  // stale: ignored
}

TEST_F(BodyState, EqualShapesShareOneBulletShape) {
    // The 200 boxes differ only in position, laid out 20 to a row by the integer division, so
    // their equal dimensions need just one shape.
    for (int i = 0; i < 200; ++i) Box({static_cast<float>(i % 20), 1, static_cast<float>(i / 20)}, {0.1f, 0.1f, 0.1f}, 0.01f);
    EXPECT_EQ(world.SharedShapeCount(), 1u);
    const BodyId other = Sphere({0, 5, 0}, 0.1f);
    EXPECT_EQ(world.SharedShapeCount(), 2u);
    world.DestroyBody(other);
    // Destroying its last user releases a shared shape, so the count drops again.
    EXPECT_EQ(world.SharedShapeCount(), 1u);
}

TEST_F(BodyState, StaleHandlesReadAsInvalidAfterTheSlotIsReused) {
    const BodyId a = Sphere({}, 0.1f, 1.0f, BodyType::Dynamic, 0, 5);
    const ShapeId s = world.Shapes(a)[0];
    world.DestroyBody(a);
    const BodyId b = Sphere({}, 0.1f, 1.0f, BodyType::Dynamic, 0, 6);
    // The new body takes over the same slot, so the index alone can't tell the two handles apart.
    EXPECT_EQ(a.index, b.index);
    EXPECT_FALSE(world.IsValid(a));
    EXPECT_FALSE(world.IsValid(s));
    // A stale read gives 0, not the 6 that belongs to the slot's new owner.
    EXPECT_EQ(world.UserTag(a), 0u);
    world.SetVelocity(a, {1, 0, 0});  // ignored
    // The write through the old handle must not reach the body now living in its slot.
    EXPECT_EQ(world.Velocity(b), Vec3{});
    EXPECT_EQ(world.UserTag(b), 6u);
}

struct BadDescCase {
    const char* name;
    BodyDesc desc;
    const char* mentions;
};

// Each case starts from a valid box and spoils one thing, so the message can only be about that
// edit.
BodyDesc With(void (*edit)(BodyDesc&)) {
    BodyDesc d;
    d.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}));
    edit(d);
    return d;
}

class BadDescriptions : public PhysicsFixture, public ::testing::WithParamInterface<BadDescCase> {};

TEST_P(BadDescriptions, AreRefusedWithAMessageNamingTheField) {
    const BadDescCase& c = GetParam();
    const std::string message = ValidateBodyDesc(c.desc);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    EXPECT_FALSE(world.IsValid(world.CreateBody(c.desc)));
    // A refused description leaves nothing half-created in the world.
    EXPECT_EQ(world.BodyCount(), 0u);
}

// Each value breaks a specific rule. Layer 32 is one past the last, 31. The capsule's two end caps
// alone need 2 × 0.5 = 1.0 of height, but it has 0.6. The hull's four points all lie at y = 0 and
// enclose no volume. NaN makes every less-than or greater-than test false, so a plain range check
// need not catch it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescriptions,
    ::testing::Values(
        BadDescCase{"ZeroMass", With([](BodyDesc& d) { d.mass = 0; }), "mass"},
        BadDescCase{"LayerOutOfRange", With([](BodyDesc& d) { d.layer = 32; }), "layer"},
        BadDescCase{"NegativeDrag", With([](BodyDesc& d) { d.linearDrag = -1; }), "drag"},
        BadDescCase{"FlatBox", With([](BodyDesc& d) { d.shapes[0].halfExtents.y = 0; }), "shape 0: box half extents"},
        BadDescCase{"NanPosition", With([](BodyDesc& d) { d.position.x = std::nanf(""); }), "position"},
        BadDescCase{"ShortCapsule", With([](BodyDesc& d) { d.shapes[0] = ShapeDesc::Capsule(0.5f, 0.6f); }), "capsule height"},
        BadDescCase{"FlatHull",
                    With([](BodyDesc& d) { d.shapes[0] = ShapeDesc::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}); }),
                    "convex hull"},
        BadDescCase{"BouncinessAboveOne", With([](BodyDesc& d) { d.shapes[0].material.restitution = 1.5f; }), "bounciness"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyState, ConvexHullRestsOnItsFaceWithoutAGap) {
    Floor();
    BodyDesc d;
    d.position = {0, 1, 0};
    // A square pyramid, base 1 m wide at its frame's y = 0, apex 1 m up.
    d.shapes.push_back(ShapeDesc::ConvexHull({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}}));
    const BodyId p = world.CreateBody(d);
    Run(150);
    // The base lies at the frame's y = 0, so a pyramid at rest on it reads a height of 0. The
    // tolerance is smaller than Bullet's default collision margin of 0.04, so a hull floating on
    // that margin would fail.
    EXPECT_NEAR(world.Position(p).y, 0.0f, 0.015f);
}

}  // namespace
}  // namespace engine::test

// The particle rope holding a heavy ball: stretch at rest and under a dragging anchor,
// length changes, many steps per frame, re-attaching, and repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/physics/ParticleRopeSim.h"
#include "tests/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// The rope is stepped with the world's own step length, so one Step() moves both by the same time.
// At 0.02 s, 50 steps make a second.
constexpr float kDt = PhysicsWorld::kFixedStep;
constexpr float kBallRadius = 0.25f;
constexpr float kBallMass = 30.0f;

class RopeFixture : public PhysicsFixture {
protected:
    // EndToEnd() and BallTop() read this id, so a test that builds its own ball has to store it
    // here before using them.
    BodyId ball;
    std::unique_ptr<ParticleRopeSim> rope;

    /// A 30 kg ball hanging straight below `anchor` on a rope of `length`, attached at the
    /// top of the ball.
    void HangBall(Vec3 anchor, float length, int segments = 16) {
        // The attachment point is the top of the ball, so the centre goes one radius lower than
        // the rope's end. With the anchor at y = 6 and a length of 2, the centre is at 3.75 and
        // the top at 4, exactly one rope length down: the rope starts straight, neither slack nor
        // stretched.
        ball = Sphere(anchor - Vec3{0, length + kBallRadius, 0}, kBallRadius, kBallMass);
        ParticleRopeDesc d;
        d.segments = segments;
        d.length = length;
        d.first = RopeAttachment::AtPoint(anchor);
        d.last = RopeAttachment::ToBody(ball, {0, kBallRadius, 0});
        rope = std::make_unique<ParticleRopeSim>(d, world);
    }

    // The world moves first, so the rope works from the poses this step produced. Anchor moves
    // belong before the call, or they take effect one step late.
    void Step() {
        world.Step();
        rope->Step(world, kDt);
    }

    Vec3 BallTop() const { return world.TransformPoint(ball, {0, kBallRadius, 0}); }

    // Measures to the attachment point on the ball rather than to the last particle, so a rope end
    // that drifted off the ball shows up as a wrong length. It follows `ball`, not whatever the
    // rope currently holds.
    float EndToEnd() const { return Distance(rope->Positions().front(), BallTop()); }

    bool AllFinite() const {
        for (Vec3 p : rope->Positions())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        return true;
    }
};

struct HangCase {
    int segments;
    float length;
};

class HangingBall : public RopeFixture, public ::testing::WithParamInterface<HangCase> {};

TEST_P(HangingBall, KeepsTheRopeWithinFivePercentOfItsRestLength) {
    const HangCase c = GetParam();
    const Vec3 anchor{0, 6, 0};
    HangBall(anchor, c.length, c.segments);
    // Start it swinging a little so the rope is loaded off-axis too.
    world.SetVelocity(ball, {1.0f, 0, 0});
    // The upper limit applies from the first step, the lower one from step 101, after two seconds
    // for the first swing. For a 2 m rope the limits are 2.1 m and 1.9 m.
    for (int i = 0; i < 200; ++i) {
        Step();
        ASSERT_LE(EndToEnd(), 1.05f * c.length) << "step " << i;
        if (i > 100) {
            ASSERT_GE(EndToEnd(), 0.95f * c.length) << "step " << i;
            // EndToEnd() is a straight line and says nothing about the particles between the ends,
            // so the length along the rope has its own check.
            ASSERT_NEAR(rope->PathLength(), c.length, 0.05f * c.length) << "step " << i;
        }
    }
    // Both ends are compared without a tolerance: they have to be placed on their attachments
    // exactly, not pulled close to them.
    EXPECT_EQ(rope->Positions().back(), BallTop()) << "the last particle sits on the ball";
    EXPECT_EQ(rope->Positions().front(), anchor);
}

// The segments are 0.125 m long in each case but the third, which halves them to 0.0625 m. Segment
// count and length thus vary separately: cases two and three share a length, three and four a
// count.
INSTANTIATE_TEST_SUITE_P(Ropes, HangingBall,
                         ::testing::Values(HangCase{8, 1.0f}, HangCase{16, 2.0f}, HangCase{32, 2.0f}, HangCase{32, 4.0f}));

// Selects what holds the first end. Both kinds follow the same path and have to meet the same
// limits.
enum class AnchorKind { KinematicBody, Point };

class DraggedAnchor : public RopeFixture, public ::testing::WithParamInterface<AnchorKind> {};

TEST_P(DraggedAnchor, PullsTheHeavyBallAlongBehindIt) {
    Floor();
    const float length = 2.0f;
    const BodyId anchorBody = Box({0, 1, 0}, {0.1f, 0.1f, 0.1f}, 1.0f, BodyType::Kinematic);
    // The top of the ball is at (-1.5, 0.5, 0), about 1.58 m from the anchor, so the 2 m rope
    // starts slack and snaps taut during the run.
    ball = Sphere({-1.5f, kBallRadius, 0}, kBallRadius, kBallMass);
    ParticleRopeDesc d;
    d.segments = 16;
    d.length = length;
    d.useFloor = true;
    d.first = GetParam() == AnchorKind::Point ? RopeAttachment::AtPoint({0, 1, 0}) : RopeAttachment::ToBody(anchorBody);
    d.last = RopeAttachment::ToBody(ball, {0, kBallRadius, 0});
    rope = std::make_unique<ParticleRopeSim>(d, world);

    // Run at 4 m/s along +X for 2 s, then turn and run along +Z for 1 s.
    Vec3 at{0, 1, 0};
    for (int i = 0; i < 150; ++i) {
        // 4 m/s is 0.08 m per step: 100 steps take the anchor to x = 8, and the other 50 to z = 4.
        at += (i < 100 ? Vec3{4, 0, 0} : Vec3{0, 0, 4}) * kDt;
        world.MoveKinematic(anchorBody, at, Quat{});
        // The body and the point are both moved for either kind, and before Step(), so that this
        // step already pulls towards the new place.
        rope->SetPoint(RopeEnd::First, at);
        Step();
        ASSERT_LE(EndToEnd(), 1.05f * length) << "step " << i;
        for (Vec3 p : rope->Positions()) ASSERT_GE(p.y, -0.001f) << "step " << i;
    }
    const Vec3 b = world.Position(ball);
    // The anchor ends at (8, 1, 4). A 2 m rope down to a ball top at y = 0.5 spans about 1.94 m
    // across the floor, so a ball still in tow is beyond x = 6.06 and z = 2.06. A longer run or
    // rope needs new thresholds.
    EXPECT_GT(b.x, 6.0f) << "the ball came along";
    EXPECT_GT(b.z, 1.0f) << "and followed the turn";
    EXPECT_NEAR(b.y, kBallRadius, 0.05f) << "dragged along the floor, not lifted off it";
    EXPECT_GT(world.Velocity(ball).length(), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DraggedAnchor, ::testing::Values(AnchorKind::KinematicBody, AnchorKind::Point));

struct LengthCase {
    float from, to;
};

class LengthChange : public RopeFixture, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthChange, SettlesWithinOneSecondWithoutFlingingParticles) {
    const LengthCase c = GetParam();
    const Vec3 anchor{0, 8, 0};
    HangBall(anchor, c.from);
    // Two seconds of hanging let the start-up motion fade, so what is measured afterwards comes
    // from the length change.
    for (int i = 0; i < 100; ++i) Step();
    ASSERT_NEAR(EndToEnd(), c.from, 0.05f * c.from);

    rope->SetLength(c.to);
    for (int i = 0; i < 50; ++i) {  // one second
        Step();
        ASSERT_TRUE(AllFinite());
        // The longest rope here is 4 m, so 10 m leaves room for a bounce yet catches a particle
        // that is thrown out for even one step.
        for (Vec3 p : rope->Positions()) ASSERT_LT(Distance(p, anchor), 10.0f) << "step " << i;
    }
    // Compared exactly: the length has to arrive at its target, not creep towards it. The largest
    // change is 2 m, which at 5 m/s takes 0.4 s and leaves 0.6 s to settle.
    EXPECT_EQ(rope->Length(), c.to);
    EXPECT_NEAR(EndToEnd(), c.to, 0.05f * c.to);
    EXPECT_NEAR(rope->PathLength(), c.to, 0.05f * c.to);
    EXPECT_LT(world.Velocity(ball).length(), 0.3f) << "settled";
}

INSTANTIATE_TEST_SUITE_P(Lengths, LengthChange, ::testing::Values(LengthCase{2, 4}, LengthCase{4, 2}, LengthCase{2, 0.5f}));

TEST_F(RopeFixture, EightStepsInOneFrameStayBounded) {
    Floor();
    const float length = 2.0f;
    HangBall({0, 3, 0}, length);
    // The point is moved once per frame of 8 steps (a 0.16 s frame): it jumps 0.8 m at the
    // first step of each frame, running around a 2 m circle.
    float maxSpeed = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // 0.4 rad on a 2 m circle is an arc of 0.8 m, and 40 frames make about two and a half
        // turns.
        const float a = static_cast<float>(frame) * 0.4f;
        rope->SetPoint(RopeEnd::First, {2.0f * std::cos(a), 3, 2.0f * std::sin(a)});
        for (int s = 0; s < 8; ++s) {
            Step();
            ASSERT_TRUE(AllFinite());
            ASSERT_LE(EndToEnd(), 1.05f * length) << "frame " << frame;
            // The ends can be the right distance apart while a particle in the middle shoots out,
            // so each one is held to the rope's reach from the first particle.
            for (Vec3 p : rope->Positions())
                ASSERT_LE(Distance(p, rope->Positions().front()), 1.05f * length) << "frame " << frame;
            maxSpeed = std::max(maxSpeed, world.Velocity(ball).length());
        }
    }
    // A 0.8 m jump in one 0.02 s step pulls at 40 m/s at most.
    EXPECT_LT(maxSpeed, 45.0f);
    // Left alone with some drag, it comes to rest again: nothing keeps feeding it energy.
    world.SetLinearDrag(ball, 2.0f);
    // The point stays where the last frame put it for these 400 steps, 8 s in all.
    for (int i = 0; i < 400; ++i) Step();
    EXPECT_LT(world.Velocity(ball).length(), 0.1f);
    EXPECT_NEAR(EndToEnd(), length, 0.05f * length);
}

TEST_F(RopeFixture, ReattachingToAFarBodyReelsItInInsteadOfYankingIt) {
    Floor();
    HangBall({0, 3, 0}, 2.0f);
    for (int i = 0; i < 50; ++i) Step();
    const BodyId far = Sphere({6, kBallRadius, 0}, kBallRadius, kBallMass);
    // The gap from (0, 3, 0) to the top of the far ball at (6, 0.5, 0) is 6.5 m. The current
    // length takes on that gap while the target stays at 2 m; reeling in 4.5 m at 5 m/s takes
    // about 0.9 s of the 3 s below.
    rope->Attach(RopeEnd::Last, RopeAttachment::ToBody(far, {0, kBallRadius, 0}), world);
    EXPECT_GT(rope->Length(), 6.0f) << "starts as long as the gap";
    EXPECT_EQ(rope->TargetLength(), 2.0f);
    // Reeled in at about the rope's length speed (5 m/s) and swinging up under the point,
    // never flung.
    for (int i = 0; i < 150; ++i) {
        Step();
        ASSERT_LT(world.Velocity(far).length(), 10.0f) << "step " << i;
    }
    // Measured by hand because EndToEnd() would still use the old ball.
    EXPECT_NEAR(Distance(rope->Positions().front(), world.TransformPoint(far, {0, kBallRadius, 0})), 2.0f, 0.1f);

    // The old ball is free now; detaching the new one lets it go too.
    const float y = world.Position(far).y;
    rope->Detach(RopeEnd::Last);
    world.SetVelocity(far, {0, 5, 0});
    // 5 m/s for 0.2 s is 1 m of climb without gravity, so 0.3 m leaves room for what gravity takes
    // away.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_GT(world.Position(far).y, y + 0.3f) << "nothing holds it back";
}

TEST_F(RopeFixture, DestroyedEndBodyLetsTheRopeHangFree) {
    HangBall({0, 5, 0}, 2.0f);
    for (int i = 0; i < 20; ++i) Step();
    // The rope is not told about this. It has to notice in its own Step() that the body is gone
    // and turn that end into a free one.
    world.DestroyBody(ball);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(rope->Attachment(RopeEnd::Last).kind, RopeAttachment::Kind::Free);
    EXPECT_TRUE(AllFinite());
    EXPECT_LE(Distance(rope->Positions().back(), {0, 5, 0}), 2.0f + 1e-3f);
}

TEST_F(RopeFixture, ImmovableScaleLeavesABodyUnpulled) {
    // A light dynamic body whose velocity the game would set every step; the rope must pull
    // only the ball.
    const BodyId walker = Sphere({0, 3, 0}, 0.2f, 1.0f);
    world.SetUseGravity(walker, false);
    ball = Sphere({0, 3 - 2.0f - kBallRadius, 0}, kBallRadius, kBallMass);
    ParticleRopeDesc d;
    d.length = 2.0f;
    d.first = RopeAttachment::ToBody(walker, {}, /*inverseMassScale=*/0.0f);
    d.last = RopeAttachment::ToBody(ball, {0, kBallRadius, 0});
    rope = std::make_unique<ParticleRopeSim>(d, world);
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_NEAR(world.Position(walker).y, 3.0f, 1e-4f);
    EXPECT_NEAR(EndToEnd(), 2.0f, 0.1f);
}

TEST(ParticleRope, IdenticalRunsGiveBitIdenticalPositions) {
    // Each run builds its own world, body and rope, so nothing carries over and a difference can
    // come only from the simulation itself.
    auto run = [] {
        auto w = std::make_unique<PhysicsWorld>();
        BodyDesc b;
        b.position = {0, 0.5f, -2};
        b.mass = kBallMass;
        b.shapes.push_back(ShapeDesc::Sphere(kBallRadius));
        const BodyId ball = w->CreateBody(b);
        ParticleRopeDesc d;
        d.segments = 24;
        d.length = 2.0f;
        d.stiffness = 0.8f;
        d.first = RopeAttachment::AtPoint({0, 2, 0});
        // The ball's top starts about 2.36 m from the point, further than the 2 m rope reaches, so
        // the run includes recovery from a stretched start.
        d.last = RopeAttachment::ToBody(ball, {0, kBallRadius, 0});
        ParticleRopeSim rope(d, *w);
        for (int i = 0; i < 300; ++i) {
            const float t = static_cast<float>(i) * kDt;
            rope.SetPoint(RopeEnd::First, {3.0f * std::sin(t), 2, 3.0f * std::cos(t * 0.7f)});
            if (i == 100) rope.SetLength(3.0f);
            w->Step();
            rope.Step(*w, kDt);
        }
        std::vector<Vec3> out(rope.Positions().begin(), rope.Positions().end());
        // The ball is added to the copied particles so that the rope's pull on the body has to
        // repeat as well.
        out.push_back(w->Position(ball));
        return out;
    };
    const auto a = run(), b = run();
    // The sizes have to match before memcmp, which reads a.size() elements from both. Comparing
    // bytes is stricter than ==: 0 and -0 count as different.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)), 0);
}

// An empty string means the description is valid. The checks look for the name of the bad field,
// not the whole message, so the wording can change. Resetting `d` before each case leaves one
// fault at a time.
TEST(ParticleRope, BadDescriptionsAreNamed) {
    ParticleRopeDesc d;
    EXPECT_EQ(ValidateRopeDesc(d), "");
    d.segments = 0;
    EXPECT_NE(ValidateRopeDesc(d).find("segments"), std::string::npos);
    d = {};
    d.stiffness = 0;
    EXPECT_NE(ValidateRopeDesc(d).find("stiffness"), std::string::npos);
    d = {};
    d.last.inverseMassScale = -1;
    EXPECT_NE(ValidateRopeDesc(d).find("last attachment"), std::string::npos);
}

}  // namespace
}  // namespace engine::test

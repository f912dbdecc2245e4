// Collision and trigger events: when they fire, what they carry, in which order, and what
// happens when handlers remove things while walking the list.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

using T = ContactEventType;

class ContactEvents : public PhysicsFixture {};

struct DropCase {
    const char* name;
    float height;  ///< metres from the floor to the sphere's lowest point
    float radius;
};

class DroppedSphere : public PhysicsFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedSphere, EntersOnceAtImpactSpeedThenStaysThenExitsWhenLifted) {
    const DropCase c = GetParam();
    const BodyId floor = Floor();
    // The centre starts at height + radius, so the ball falls exactly c.height before touching the
    // floor at y = 0; the expected impact speed below rests on that.
    const BodyId ball = Sphere({0.0f, c.height + c.radius, 0.0f}, c.radius, 2.0f, BodyType::Dynamic, 0, 7);

    // Fall and settle: 3 s.
    std::vector<ContactEvent> seen;
    // -1 means no enter seen yet. 150 steps of 0.02 s make the 3 s, and the longest fall (5 m)
    // takes about 1 s, which leaves time at rest to check the stays.
    int firstEnterStep = -1, lastStep = 150;
    for (int step = 0; step < lastStep; ++step) {
        world.Step();
        for (const ContactEvent& e : world.Events()) {
            seen.push_back(e);
            if (e.type == T::CollisionEnter && firstEnterStep < 0) firstEnterStep = step;
        }
        // The impact step reports an enter in place of a stay, so the check starts one step later.
        // A bounce off the floor would show up here as a step without a stay.
        if (firstEnterStep >= 0 && step > firstEnterStep) {
            EXPECT_EQ(Count({world.Events().begin(), world.Events().end()}, T::CollisionStay, floor, ball), 1)
                << "no stay at step " << step;
        }
    }
    // Stops the test on failure, because the find_if below is dereferenced without a check for
    // end().
    ASSERT_EQ(Count(seen, T::CollisionEnter, floor, ball), 1);
    EXPECT_EQ(Count(seen, T::CollisionExit, floor, ball), 0);

    const ContactEvent& enter = *std::find_if(seen.begin(), seen.end(), [](const ContactEvent& e) { return e.isEnter(); });
    // The floor was created first, so it is side A and the relative velocity is v(floor) - v(ball): up.
    EXPECT_EQ(enter.bodyA, floor);
    EXPECT_EQ(enter.bodyB, ball);
    EXPECT_EQ(enter.bodyTagB, 7u);
    EXPECT_EQ(enter.shapeTagB, 7u);
    // Free fall gives v = sqrt(2gh): 4.43 m/s from 1 m, 9.90 m/s from 5 m. One step of gravity
    // adds about 0.2 m/s, so the 5% margin (0.22 m/s at 1 m) covers roughly one step of timing
    // error.
    const float expected = std::sqrt(2.0f * 9.81f * c.height);
    EXPECT_NEAR(enter.relativeVelocity.length(), expected, 0.05f * expected);
    EXPECT_GT(enter.relativeVelocity.y, 0.0f);
    ASSERT_GE(enter.pointCount, 1);
    EXPECT_LT(enter.points[0].normal.y, -0.99f) << "normal points from B (the ball) toward A (the floor)";
    EXPECT_NEAR(enter.points[0].point.y, 0.0f, 0.15f) << "point on the ball's surface, at the floor";

    // Lift it well clear: one exit on the next step, then nothing.
    world.SetUseGravity(ball, false);
    // With gravity off and the velocity zeroed, the ball hangs at 3 m and can't start a new
    // contact. A count of one plus a list size of one rules out a repeated exit or a stray event.
    world.SetPose(ball, {0.0f, 3.0f, 0.0f}, Quat{});
    world.SetVelocity(ball, {});
    const auto after = Run(5);
    EXPECT_EQ(Count(after, T::CollisionExit, floor, ball), 1);
    EXPECT_EQ(after.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Heights, DroppedSphere,
                         ::testing::Values(DropCase{"OneMetre", 1.0f, 0.25f}, DropCase{"TwoMetres", 2.0f, 0.25f},
                                           DropCase{"FiveMetresSmallBall", 5.0f, 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TriggerCase {
    const char* name;
    BodyType visitor;
    BodyType zone;
    bool expectEvents;
};

class TriggerVisit : public PhysicsFixture, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerVisit, EntersStaysAndExitsWhenMovedThroughTheZone) {
    const TriggerCase c = GetParam();
    const BodyId zone = Box({0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, c.zone, 0, 50, /*trigger=*/true);
    world.SetUseGravity(zone, false);
    const BodyId visitor = Sphere({-4.0f, 1.0f, 0.0f}, 0.3f, 1.0f, c.visitor, 0, 60);
    world.SetUseGravity(visitor, false);

    std::vector<ContactEvent> seen;
    int insideSteps = 0;
    for (int step = 0; step <= 80; ++step) {
        // x runs from -4 to 4. The zone reaches from -1 to 1 and the sphere's radius is 0.3, so
        // they overlap while |x| < 1.3, about steps 27 to 53: one enter, then some 25 stays.
        const Vec3 at{-4.0f + 0.1f * static_cast<float>(step), 1.0f, 0.0f};
        if (c.visitor == BodyType::Kinematic) world.MoveKinematic(visitor, at, Quat{});
        else world.SetPose(visitor, at, Quat{});
        world.Step();
        seen.insert(seen.end(), world.Events().begin(), world.Events().end());
        insideSteps += Count({world.Events().begin(), world.Events().end()}, T::TriggerStay, zone, visitor);
    }
    // Two static bodies must stay silent even while their shapes overlap. The early return also
    // keeps the code below from dereferencing an enter event that isn't there.
    if (!c.expectEvents) {
        EXPECT_TRUE(seen.empty());
        return;
    }
    EXPECT_EQ(Count(seen, T::TriggerEnter, zone, visitor), 1);
    EXPECT_EQ(Count(seen, T::TriggerExit, zone, visitor), 1);
    EXPECT_GT(insideSteps, 15);  // 2.6 m of overlap at 0.1 m per step
    EXPECT_EQ(Count(seen, T::CollisionEnter), 0) << "a trigger never makes collision events";
    const auto enter = std::find_if(seen.begin(), seen.end(), [](const ContactEvent& e) { return e.isEnter(); });
    EXPECT_EQ(enter->shapeTagA, 50u);
    EXPECT_EQ(enter->shapeTagB, 60u);
    EXPECT_TRUE(world.IsTrigger(enter->shapeA));
    // Nothing pushed the visitor: it went straight through.
    EXPECT_NEAR(world.Position(visitor).z, 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TriggerVisit,
    ::testing::Values(TriggerCase{"KinematicIntoStaticZone", BodyType::Kinematic, BodyType::Static, true},
                      TriggerCase{"DynamicIntoStaticZone", BodyType::Dynamic, BodyType::Static, true},
                      TriggerCase{"StaticIntoKinematicZone", BodyType::Static, BodyType::Kinematic, true},
                      TriggerCase{"StaticIntoStaticZoneIsSilent", BodyType::Static, BodyType::Static, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ways to end an overlap, on either side of the pair: destroy the body, or take away its
// single shape and leave the body in place. A listener must see the same exit in the four cases.
enum class Removal { DestroyVisitor, RemoveVisitorShape, DestroyZone, RemoveZoneShape };

class RemovalInsideTrigger : public PhysicsFixture, public ::testing::WithParamInterface<Removal> {};

TEST_P(RemovalInsideTrigger, ReportsExitOnTheNextStep) {
    const BodyId zone = Box({0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, BodyType::Static, 0, 50, true);
    const BodyId visitor = Sphere({0.0f, 1.0f, 0.0f}, 0.3f, 1.0f, BodyType::Dynamic, 0, 60);
    world.SetUseGravity(visitor, false);
    // Establishes the pair first: the visitor sits at the zone's centre without gravity, so it
    // would go on reporting stays if nothing were removed.
    ASSERT_EQ(Count(StepOnce(), T::TriggerEnter, zone, visitor), 1);
    ASSERT_EQ(Count(StepOnce(), T::TriggerStay, zone, visitor), 1);

    switch (GetParam()) {
        case Removal::DestroyVisitor: world.DestroyBody(visitor); break;
        case Removal::RemoveVisitorShape: world.RemoveShape(world.Shapes(visitor)[0]); break;
        case Removal::DestroyZone: world.DestroyBody(zone); break;
        case Removal::RemoveZoneShape: world.RemoveShape(world.Shapes(zone)[0]); break;
    }
    const auto next = StepOnce();
    ASSERT_EQ(next.size(), 1u);
    const ContactEvent& e = next[0];
    EXPECT_EQ(e.type, T::TriggerExit);
    EXPECT_TRUE(Involves(e, zone, visitor));
    // The removed side reads as invalid but its tags survive.
    EXPECT_FALSE(world.IsValid(e.shapeA) && world.IsValid(e.shapeB));
    // The sides keep their order whichever one was removed, so a handler can still tell from the
    // tags who left when a handle no longer resolves.
    EXPECT_EQ(e.shapeTagA, 50u);
    EXPECT_EQ(e.shapeTagB, 60u);
    EXPECT_TRUE(Run(3).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalInsideTrigger,
                         ::testing::Values(Removal::DestroyVisitor, Removal::RemoveVisitorShape, Removal::DestroyZone,
                                           Removal::RemoveZoneShape));

struct LayerCase {
    const char* name;
    int floorLayer, ballLayer;
    bool blockPair;  ///< clear (floorLayer, ballLayer) in the matrix
    bool expectContact;
};

class LayerMatrixPairs : public PhysicsFixture, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrixPairs, DecideWhetherTheBallLands) {
    const LayerCase c = GetParam();
    // Set before the bodies exist, so the pair is filtered from its first step. The floor's layer
    // is passed first, which means the 9, 3 row names the higher layer first.
    if (c.blockPair) world.SetLayersCollide(c.floorLayer, c.ballLayer, false);
    const BodyId floor = Floor(0.0f, c.floorLayer);
    const BodyId ball = Sphere({0.0f, 0.5f, 0.0f}, 0.25f, 1.0f, BodyType::Dynamic, c.ballLayer);
    const auto events = Run(50);
    EXPECT_EQ(Count(events, T::CollisionEnter, floor, ball), c.expectContact ? 1 : 0);
    if (c.expectContact) {
        EXPECT_NEAR(world.Position(ball).y, 0.25f, 0.03f);
    } else {
        // Unhindered, the ball falls about 4.9 m in the 50 steps (1 s), so -1 is far below the
        // resting height of 0.25 and still well short of where it should be.
        EXPECT_LT(world.Position(ball).y, -1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, LayerMatrixPairs,
                         ::testing::Values(LayerCase{"SameLayer", 0, 0, false, true},
                                           LayerCase{"OtherLayersAllowed", 3, 9, false, true},
                                           LayerCase{"PairBlocked", 3, 9, true, false},
                                           LayerCase{"PairBlockedEitherWayRound", 9, 3, true, false},
                                           LayerCase{"SameLayerBlocked", 31, 31, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactEvents, LayerChangeTakesEffectOnTheNextStep) {
    const BodyId floor = Floor(0.0f, 0);
    const BodyId ball = Sphere({0.0f, 0.25f, 0.0f}, 0.25f, 1.0f, BodyType::Dynamic, 0);
    Run(100);  // resting, probably asleep
    // This alone changes nothing for the ball, which is still on layer 0. The contact is cut when
    // SetLayer moves it to layer 4.
    world.SetLayersCollide(0, 4, false);
    world.SetLayer(ball, 4);
    EXPECT_EQ(world.Layer(ball), 4);
    const auto next = StepOnce();
    // The ball hasn't moved, so the exit comes from the layer change itself. The fall checked
    // afterwards also shows that a sleeping ball is woken by it.
    EXPECT_EQ(Count(next, T::CollisionExit, floor, ball), 1);
    Run(50);
    EXPECT_LT(world.Position(ball).y, -1.0f) << "no longer held by the floor";
}

TEST_F(ContactEvents, HandlerDestroyingBothBodiesLeavesTheOtherEventsIntact) {
    const BodyId floor = Floor(0.0f, 0, 1);
    // Created right to left, so Bullet's own pair order is unlikely to match creation order.
    std::vector<BodyId> balls;
    // The balls sit at x = 3, 1, -1, -3 with tags 100 to 103. Equal heights and radii make them
    // land together, which puts the four enters into one event list.
    for (int i = 0; i < 4; ++i)
        balls.push_back(Sphere({3.0f - 2.0f * static_cast<float>(i), 0.6f, 0.0f}, 0.25f, 1.0f, BodyType::Dynamic, 0,
                               100 + static_cast<std::uint64_t>(i)));

    std::vector<std::uint64_t> enteredTags;
    for (int step = 0; step < 60 && enteredTags.size() < 4; ++step) {
        world.Step();
        for (const ContactEvent& e : world.Events()) {
            if (e.type != T::CollisionEnter) continue;
            enteredTags.push_back(e.bodyTagB);
            EXPECT_EQ(e.bodyTagA, 1u);
            // Tag 101 is second of four, so the enters of 102 and 103 are still to be read from
            // the same list after their floor is gone. Destroying and creating bodies here must
            // neither shift nor drop those entries.
            if (e.bodyTagB == 101) {
                // Both sides of the pair go, mid-list; a new body comes in as well.
                world.DestroyBody(e.bodyA);
                world.DestroyBody(e.bodyB);
                Sphere({0.0f, 5.0f, 5.0f}, 0.2f);
                // Checked after the new sphere exists: a stale handle must not become valid again
                // because another body was created.
                EXPECT_FALSE(world.IsValid(e.bodyA));
                EXPECT_FALSE(world.IsValid(e.bodyB));
            }
        }
    }
    // All four balls landed in the same step, reported in creation order.
    EXPECT_EQ(enteredTags, (std::vector<std::uint64_t>{100, 101, 102, 103}));
    const auto next = StepOnce();
    // The floor is gone: every pair exits, once each, the destroyed one included.
    EXPECT_EQ(Count(next, T::CollisionExit), 4);
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(Count(next, T::CollisionExit, floor, balls[i]), 1);
    Run(30);
    // Ball 1 is skipped because the handler destroyed it. The others drop about 1.8 m in 30 steps,
    // well past where the floor was.
    for (int i : {0, 2, 3}) EXPECT_LT(world.Position(balls[i]).y, 0.0f) << "woken and falling";
}

TEST_F(ContactEvents, CompoundBodyReportsTheShapeThatTouched) {
    const BodyId pillar = Box({1.0f, 0.5f, 0.0f}, {0.3f, 0.5f, 0.3f}, 1.0f, BodyType::Static, 0, 1);
    BodyDesc d;
    d.position = {0.0f, 1.3f, 0.0f};
    d.userTag = 2;
    // The bar's centre is at x = 0 while its support is at x = 1, so it would tip over the pillar
    // if it could rotate.
    d.freezeRotation = Axes::All;
    for (float x : {-1.0f, 1.0f}) {
        ShapeDesc s = ShapeDesc::Box({0.25f, 0.25f, 0.25f});
        s.offset = {x, 0.0f, 0.0f};
        s.userTag = x < 0 ? 20 : 21;
        d.shapes.push_back(s);
    }
    // The boxes' undersides start at 1.05 and the pillar's top is at 1.0, so the bar falls 5 cm
    // and lands well within the 30 steps. The left box has nothing beneath it.
    const BodyId bar = world.CreateBody(d);
    const auto events = Run(30);
    ASSERT_EQ(Count(events, T::CollisionEnter, pillar, bar), 1);
    const auto enter = std::find_if(events.begin(), events.end(), [](const ContactEvent& e) { return e.isEnter(); });
    EXPECT_EQ(enter->shapeTagB, 21u) << "only the right-hand box sits over the pillar";
    EXPECT_EQ(enter->shapeB, world.Shapes(bar)[1]);
}

TEST_F(ContactEvents, SleepingBodyStillReportsStay) {
    const BodyId floor = Floor();
    const BodyId box = Box({0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f});
    Run(200);
    // The precondition of the test: with the box still awake, the stay below would prove nothing
    // about sleeping bodies.
    ASSERT_TRUE(world.IsSleeping(box));
    EXPECT_EQ(Count(StepOnce(), T::CollisionStay, floor, box), 1);
}

}  // namespace
}  // namespace engine::test

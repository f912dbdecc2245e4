// Forces, impulses, pushes and drag change velocities by the amounts the API promises.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

constexpr float kDt = PhysicsWorld::kFixedStep;

// The tolerance applies to each axis on its own, not to the length of the difference. A tolerance
// of zero demands exact equality.
void ExpectVecNear(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Forces : public PhysicsFixture {
protected:
    /// A free body in empty space: no gravity, no drag.
    BodyId FreeBody(Vec3 at, float mass) {
        BodyDesc d;
        d.position = at;
        d.mass = mass;
        d.useGravity = false;
        d.angularDrag = 0.0f;
        d.shapes.push_back(ShapeDesc::Sphere(0.1f));
        return world.CreateBody(d);
    }
};

struct PushCase {
    const char* name;
    ForceMode mode;
    float force, mass;
    Vec3 body, centre;
    float expectedSpeed;  ///< after one step, away from the centre
};

class RadiusZeroPush : public Forces, public ::testing::WithParamInterface<PushCase> {};

TEST_P(RadiusZeroPush, ChangesVelocityAwayFromTheCentreForOneStep) {
    const PushCase c = GetParam();
    const BodyId b = FreeBody(c.body, c.mass);
    // A radius of zero means no falloff: the debris case is about 30 m from the centre and still
    // gets the full 5 * 0.02 / 0.01 = 10 m/s.
    world.AddExplosionForce(b, c.force, c.centre, /*radius=*/0.0f, /*upwardsModifier=*/0.0f, c.mode);
    world.Step();
    const Vec3 away = (c.body - c.centre).normalized();
    // The tolerance is relative above 1 m/s and absolute below it: 0.0025 for the 25 m/s case,
    // 0.0001 for the 0.2 m/s one.
    ExpectVecNear(world.Velocity(b), away * c.expectedSpeed, 1e-4f * std::max(1.0f, c.expectedSpeed));
    // A force lasts one step; nothing more afterwards.
    world.Step();
    ExpectVecNear(world.Velocity(b), away * c.expectedSpeed, 1e-4f * std::max(1.0f, c.expectedSpeed));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RadiusZeroPush,
    ::testing::Values(
        // ∆v = F·dt/m
        PushCase{"ForceOnTwoKilograms", ForceMode::Force, 50.0f, 2.0f, {3, 0, 0}, {0, 0, 0}, 50.0f * kDt / 2.0f},
        PushCase{"ForceOnDebrisFarAway", ForceMode::Force, 5.0f, 0.01f, {0, 0, 40}, {0, 2, 10}, 5.0f * kDt / 0.01f},
        PushCase{"ForceDiagonal", ForceMode::Force, 300.0f, 30.0f, {1, 1, -1}, {0, 0, 0}, 300.0f * kDt / 30.0f},
        // ∆v = J/m
        PushCase{"ImpulseOnTwoKilograms", ForceMode::Impulse, 50.0f, 2.0f, {3, 0, 0}, {0, 0, 0}, 25.0f},
        PushCase{"ImpulseOnDebris", ForceMode::Impulse, 0.02f, 0.01f, {-2, 1, 0}, {0, 0, 0}, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Forces, ExplosionFallsOffWithDistanceAndStopsAtItsRadius) {
    const BodyId near = FreeBody({2, 0, 0}, 1.0f);
    const BodyId far = FreeBody({0, 0, 6}, 1.0f);
    // The push shrinks linearly to zero at the radius of 4. At distance 2 half of it is left, 50
    // m/s for 1 kg; at distance 6 there must be no push at all, hence the exact comparison.
    for (BodyId b : {near, far}) world.AddExplosionForce(b, 100.0f, {0, 0, 0}, 4.0f, 0.0f, ForceMode::Impulse);
    world.Step();
    ExpectVecNear(world.Velocity(near), {100.0f * (1.0f - 2.0f / 4.0f), 0, 0}, 1e-3f);
    ExpectVecNear(world.Velocity(far), {}, 0.0f);
}

TEST_F(Forces, UpwardsModifierLiftsThePush) {
    const BodyId b = FreeBody({2, 0, 0}, 1.0f);
    world.AddExplosionForce(b, 10.0f, {0, 0, 0}, 0.0f, 2.0f, ForceMode::VelocityChange);
    world.Step();
    // The direction is as if the centre lay 2 lower: from (0, -2, 0) to (2, 0, 0) is (1, 1, 0)
    // normalized. The strength stays 10, split into about 7.07 sideways and 7.07 up.
    ExpectVecNear(world.Velocity(b), Vec3{1, 1, 0}.normalized() * 10.0f, 1e-4f);
}

struct ModeCase {
    const char* name;
    ForceMode mode;
    float expectedDv;  ///< for 8 units applied to a 4 kg body
};

class ForceModes : public Forces, public ::testing::WithParamInterface<ModeCase> {};

// With a 0.02 s step the four modes give 0.04, 0.16, 2 and 8 m/s. These differ enough that mixing
// up two modes, or forgetting the mass or the step, fails a row.
TEST_P(ForceModes, ScaleByMassAndStepAsDocumented) {
    const BodyId b = FreeBody({}, 4.0f);
    world.AddForce(b, {0, 0, 8.0f}, GetParam().mode);
    world.Step();
    EXPECT_NEAR(world.Velocity(b).z, GetParam().expectedDv, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(All, ForceModes,
                         ::testing::Values(ModeCase{"Force", ForceMode::Force, 8.0f * kDt / 4.0f},
                                           ModeCase{"Acceleration", ForceMode::Acceleration, 8.0f * kDt},
                                           ModeCase{"Impulse", ForceMode::Impulse, 8.0f / 4.0f},
                                           ModeCase{"VelocityChange", ForceMode::VelocityChange, 8.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DragCase {
    float drag;
    bool gravity;
};

class Drag : public Forces, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drag, DividesVelocityByOnePlusDragTimesStepEachStep) {
    const DragCase c = GetParam();
    BodyDesc d;
    d.mass = 3.0f;
    d.linearDrag = c.drag;
    d.angularDrag = c.drag;
    d.useGravity = c.gravity;
    d.shapes.push_back(ShapeDesc::Sphere(0.1f));
    const BodyId b = world.CreateBody(d);
    world.SetVelocity(b, {10, 0, 0});
    world.SetAngularVelocity(b, {0, 4, 0});
    // Dividing keeps the factor between 0 and 1 for any drag: 5 gives 1 / 1.1 = 0.909, and 200
    // gives 1 / 5 = 0.2. A factor of 1 - drag * dt would be -3 at 200 and reverse the motion.
    const float k = 1.0f / (1.0f + c.drag * kDt);
    float vx = 10, vy = 0, wy = 4;
    for (int i = 0; i < 20; ++i) {
        world.Step();
        vx *= k;
        // The order shows in the numbers: with drag 5 the first step gives -0.1962 * 0.909 =
        // -0.178 m/s, where drag before gravity would give -0.196.
        vy = (vy - (c.gravity ? 9.81f * kDt : 0.0f)) * k;  // forces first, then drag
        wy *= k;
        // Compared after each step rather than once at the end, so a failure names the step at
        // which the world leaves the formula.
        EXPECT_NEAR(world.Velocity(b).x, vx, 1e-4f) << "step " << i;
        EXPECT_NEAR(world.Velocity(b).y, vy, 1e-4f) << "step " << i;
        EXPECT_NEAR(world.AngularVelocity(b).y, wy, 1e-4f) << "step " << i;
    }
}

// 200/s is beyond what Bullet's own damping can express in single precision.
INSTANTIATE_TEST_SUITE_P(Values, Drag,
                         ::testing::Values(DragCase{0.0f, false}, DragCase{1.0f, false}, DragCase{5.0f, true},
                                           DragCase{200.0f, true}));

}  // namespace
}  // namespace engine::test

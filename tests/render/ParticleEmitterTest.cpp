// The particle simulation: emission timing, lifetime, controls, shapes and determinism.
#include <gtest/gtest.h>

#include "engine/render/ParticleEmitter.h"

namespace engine {
namespace {

// One non-looping cycle of 1 s whose only source is a burst at time 0. Equal lifetime bounds take
// the randomness out, so every particle expires at the same age. Looping and rate keep their
// defaults, and the exact counts below rely on those adding nothing.
EmitterSettings Burst(int count, float lifetime = 1) {
    EmitterSettings s;
    s.duration = 1;
    s.bursts = {{0, count}};
    s.lifetime = {lifetime, lifetime};
    return s;
}

TEST(ParticleEmitter, BurstFiresOnceOnTheFirstStepAndParticlesDieAtTheirLifetime) {
    ParticleEmitter e(Burst(25, 0.5f));
    e.Play();
    e.Update(0);  // a zero step still starts the cycle
    EXPECT_EQ(e.Count(), 25u);
    e.Update(0.3f);
    EXPECT_EQ(e.Count(), 25u) << "the burst must not fire again";
    e.Update(0.25f);
    EXPECT_EQ(e.Count(), 0u) << "0.55 s old, lifetime 0.5 s";
    EXPECT_TRUE(e.IsEmitting()) << "still within the 1 s cycle";
    // The cycle clock now reads 1.05 s, past the 1 s duration, and the last particle is already
    // gone, so the emitter must be neither emitting nor alive.
    e.Update(0.5f);
    EXPECT_FALSE(e.IsEmitting());
    EXPECT_FALSE(e.IsAlive());
}

TEST(ParticleEmitter, ContinuousRateEmitsPerSecondAndLoopingRepeatsBursts) {
    struct Case { bool looping; float seconds; int expected; };
    const Case cases[] = {
        {false, 0.5f, 10 + 50},   // half a cycle: the burst and 100/s for 0.5 s
        {false, 3.0f, 10 + 100},  // emission ends with the single cycle
        {true, 2.95f, 30 + 295},  // into the third cycle
    };
    for (const Case& c : cases) {
        EmitterSettings s;
        s.duration = 1;
        s.looping = c.looping;
        s.rate = 100;
        s.bursts = {{0, 10}};
        // A lifetime of 100 s outlasts the longest run of 3 s, so Count() equals the total
        // emitted. The cap below is far above the largest expected total, 325, and can't hide a
        // wrong rate.
        s.lifetime = {100, 100};
        s.maxParticles = 100000;
        ParticleEmitter e(s);
        e.Play();
        // Adding 0.5 rounds the step count. A product such as 2.95 × 100 may land just under 295
        // in floating point, and the cast alone would then drop a step.
        for (int i = 0; i < static_cast<int>(c.seconds * 100 + 0.5f); ++i) e.Update(0.01f);
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << ", " << c.seconds << " s");
        // The tolerance covers rounding in the summed 0.01 s steps, which can push a single
        // emission across a step or past the end of the cycle.
        EXPECT_NEAR(static_cast<int>(e.Count()), c.expected, 2);
    }
}

TEST(ParticleEmitter, StopLetsParticlesFinishClearRemovesThem) {
    EmitterSettings s = Burst(8, 1);
    s.rate = 50;
    s.looping = true;
    ParticleEmitter e(s);
    e.Play();
    e.Update(0.1f);
    std::size_t before = e.Count();
    // The burst alone gives 8. At 50 per second, 0.1 s adds about 5 more, so a larger count proves
    // that the rate was running before Stop() is tested.
    ASSERT_GT(before, 8u);
    e.Stop();
    // Particles are at most 0.2 s old after this step and live for 1 s, so none can expire and the
    // count must match exactly.
    e.Update(0.1f);
    EXPECT_EQ(e.Count(), before) << "no new particles after Stop, live ones stay";
    EXPECT_TRUE(e.IsAlive());
    e.Clear();
    EXPECT_EQ(e.Count(), 0u);
    e.Play();
    e.Update(0.01f);
    EXPECT_GE(e.Count(), 8u) << "Play restarts the cycle, so the burst fires again";
    e.Stop(true);
    EXPECT_EQ(e.Count(), 0u);
    EXPECT_FALSE(e.IsAlive());
}

TEST(ParticleEmitter, MaxParticlesCapsEmission) {
    EmitterSettings s = Burst(500);
    s.maxParticles = 64;
    ParticleEmitter e(s);
    // The cap holds for the total, however particles came to be. If it limited the burst alone,
    // these ten would come on top and the count could reach 74.
    e.Emit(10);
    e.Play();
    e.Update(0.01f);
    EXPECT_EQ(e.Count(), 64u);
}

TEST(ParticleEmitter, SameSeedGivesTheSameParticles) {
    EmitterSettings s = Burst(50);
    // Unequal bounds give the seed something to vary. Only positions are compared, and the speed
    // range shows in them once the steps below have moved the particles.
    s.speed = {1, 5};
    s.size = {0.1f, 0.9f};
    ParticleEmitter a(s, 42), b(s, 42), c(s, 43);
    for (ParticleEmitter* e : {&a, &b, &c}) {
        e->Play();
        for (int i = 0; i < 10; ++i) e->Update(0.05f);
    }
    // The loop indexes b by a's count, so a mismatch has to end the test here. Emitter c fits too:
    // its 50 particles are 0.5 s old with a lifetime of 1 s.
    ASSERT_EQ(a.Count(), b.Count());
    bool sameAsOtherSeed = true;
    for (std::size_t i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a.Particles()[i].position, b.Particles()[i].position);
        sameAsOtherSeed = sameAsOtherSeed && a.Particles()[i].position == c.Particles()[i].position;
    }
    EXPECT_FALSE(sameAsOtherSeed);
}

TEST(ParticleEmitter, ParticlesStartInsideTheShapeAsPlacedAndScaled) {
    // The bounds are world positions. On X the centre is 10 and the half extent 0.5 × 4 = 2; on Y
    // the centre is 2 with half extent 0.5. The cone starts its particles on a flat disc, so its Y
    // range is the single value 2.
    struct Case { EmitterShape type; Vec3 boxMin, boxMax; };
    // Emitter at (10, 0, 0); shape moved by (0, 2, 0) and stretched 4x along X.
    const Case cases[] = {
        {EmitterShape::Box, {10 - 2, 2 - 0.5f, -0.5f}, {10 + 2, 2 + 0.5f, 0.5f}},
        {EmitterShape::Sphere, {10 - 2, 2 - 0.5f, -0.5f}, {10 + 2, 2 + 0.5f, 0.5f}},
        {EmitterShape::Cone, {10 - 2, 2, -0.5f}, {10 + 2, 2, 0.5f}},
    };
    for (const Case& c : cases) {
        EmitterSettings s = Burst(200);
        s.shape.type = c.type;
        s.shape.radius = 0.5f;
        s.shape.boxSize = {1, 1, 1};
        s.shape.position = {0, 2, 0};
        s.shape.scale = {4, 1, 1};
        // With zero speed and a zero time step, the positions read below are the spawn points
        // themselves.
        s.speed = {0, 0};
        ParticleEmitter e(s, 7);
        e.SetTransform({10, 0, 0});
        e.Play();
        e.Update(0);
        SCOPED_TRACE(static_cast<int>(c.type));
        float maxAbsX = 0;
        for (const auto& p : e.Particles()) {
            EXPECT_GE(p.position.x, c.boxMin.x - 1e-4f);
            EXPECT_LE(p.position.x, c.boxMax.x + 1e-4f);
            EXPECT_GE(p.position.y, c.boxMin.y - 1e-4f);
            EXPECT_LE(p.position.y, c.boxMax.y + 1e-4f);
            EXPECT_GE(p.position.z, c.boxMin.z - 1e-4f);
            EXPECT_LE(p.position.z, c.boxMax.z + 1e-4f);
            // Without the stretch this distance could not exceed 0.5; with it, it can reach 2. One
            // of the 200 particles beyond 1 is therefore enough to show that the scale was
            // applied.
            maxAbsX = std::max(maxAbsX, std::fabs(p.position.x - 10));
        }
        EXPECT_GT(maxAbsX, 1.0f) << "the X stretch must show";
    }
}

TEST(ParticleEmitter, ConeEmitsUpWithinItsAngleAndGravityPullsDown) {
    EmitterSettings s = Burst(100);
    s.shape.type = EmitterShape::Cone;
    // A zero radius starts every particle at one point, leaving the angle as the only spread.
    s.shape.radius = 0;
    s.shape.angle = 30;
    s.speed = {2, 2};
    ParticleEmitter e(s, 3);
    e.Play();
    e.Update(0);
    for (const auto& p : e.Particles()) {
        Vec3 d = p.velocity.normalized();
        // The Y part of a unit vector is the cosine of its angle from straight up, so staying
        // within 30° means at least cos 30° ≈ 0.866.
        EXPECT_GE(d.y, std::cos(30 * kDegToRad) - 1e-4f);
    }
    EmitterSettings g = Burst(1);
    g.speed = {0, 0};
    g.shape.radius = 0;
    // Gravity is a multiplier of 9.81 m/s², not an acceleration, as the expected fall below shows.
    g.gravity = 1;
    ParticleEmitter fall(g);
    fall.Play();
    fall.Update(0);
    for (int i = 0; i < 50; ++i) fall.Update(0.01f);
    // 0.5 s of free fall from rest: 1.23 m, a little more with 10 ms steps.
    EXPECT_NEAR(fall.Particles()[0].position.y, -0.5f * 9.81f * 0.25f, 0.05f);
}

TEST(ParticleEmitter, LooksOverLifeAreInterpolatedAndScaleTheStartValues) {
    EmitterSettings s = Burst(1, 2);
    s.size = {0.5f, 0.5f};
    s.startColor = {1, 0.5f, 1, 1};
    s.colorOverLife.keys = {{0, {1, 1, 1, 1}}, {1, {0, 1, 0, 0}}};
    s.sizeOverLife.keys = {{0, 1}, {0.5f, 3}, {1, 0}};
    s.speed = {0, 0};
    ParticleEmitter e(s);
    e.Play();
    e.Update(0);
    // Age 0.5 s of 2 s is 0.25. The size curve is then halfway from 1 to 3, giving 2, times the
    // start size 0.5 = 1. Red and alpha have fallen from 1 to 0.75, while green stays at 1 and
    // keeps the start colour's 0.5.
    e.Update(0.5f);  // a quarter of its life
    std::vector<ParticleQuad> q;
    e.AppendQuads(q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].size, 0.5f * 2.0f, 1e-4f);
    EXPECT_NEAR(q[0].color.r, 0.75f, 1e-4f);
    EXPECT_NEAR(q[0].color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(q[0].color.a, 0.75f, 1e-4f);
}

TEST(ParticleEmitter, LocalSpaceParticlesFollowTheEmitter) {
    EmitterSettings s = Burst(1, 5);
    s.speed = {0, 0};
    s.shape.radius = 0;
    s.worldSpace = false;
    ParticleEmitter e(s);
    e.SetTransform({1, 0, 0});
    e.Play();
    e.Update(0);
    // The emitter moves after the particle was born. Quads must use the transform current at
    // AppendQuads(), giving x = 5; a world-space particle would have stayed at 1.
    e.SetTransform({5, 0, 0});
    std::vector<ParticleQuad> q;
    e.AppendQuads(q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].position.x, 5, 1e-5f);
}

}  // namespace
}  // namespace engine

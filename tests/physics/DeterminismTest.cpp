// Two worlds built the same way and stepped the same way end in byte-identical states.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/ParticleRopeSim.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::test {
namespace {

/// A floor, a tumbling pile of boxes, spheres and capsules, a kinematic sweeper that runs
/// through it, a trigger, a ball on a rope hung from the sweeper, and a mid-run removal.
struct Scene {
    // Declared before rope, so it is destroyed after it.
    PhysicsWorld world;
    // Creation order: 0 is the floor, 1 the zone, 2 to 61 the pile, 62 the sweeper and 63 the
    // ball. Run picks bodies by these indices, and State writes them out in this order.
    std::vector<BodyId> bodies;
    BodyId sweeper;
    std::unique_ptr<ParticleRopeSim> rope;
    std::size_t events = 0;

    Scene() {
        BodyDesc floor;
        floor.type = BodyType::Static;
        floor.position = {0, -0.5f, 0};
        floor.shapes.push_back(ShapeDesc::Box({30, 0.5f, 30}));
        bodies.push_back(world.CreateBody(floor));

        BodyDesc zone;
        zone.type = BodyType::Static;
        zone.position = {0, 1, 0};
        zone.shapes.push_back(ShapeDesc::Box({2, 1, 2}));
        zone.shapes.back().trigger = true;
        bodies.push_back(world.CreateBody(zone));

        // Each value comes from i alone, with no random source, so two scenes get identical input.
        // For i = 8: x = -1, y = 0.5 + 2 * 0.7 = 1.9, z = 0.5, mass 4, no drag, a capsule.
        for (int i = 0; i < 60; ++i) {
            BodyDesc d;
            d.position = {static_cast<float>(i % 4) * 0.6f - 1.0f, 0.5f + static_cast<float>(i / 4) * 0.7f,
                          static_cast<float>(i % 3) * 0.5f - 0.5f};
            d.rotation = Quat::Euler({static_cast<float>(i * 7), static_cast<float>(i * 13), 0});
            d.mass = 1.0f + static_cast<float>(i % 5);
            d.linearDrag = (i % 2) ? 0.5f : 0.0f;
            switch (i % 3) {
                case 0: d.shapes.push_back(ShapeDesc::Box({0.25f, 0.2f, 0.3f})); break;
                case 1: d.shapes.push_back(ShapeDesc::Sphere(0.25f)); break;
                default: d.shapes.push_back(ShapeDesc::Capsule(0.15f, 0.6f)); break;
            }
            d.shapes.back().material.restitution = 0.3f;
            bodies.push_back(world.CreateBody(d));
        }

        BodyDesc k;
        k.type = BodyType::Kinematic;
        k.position = {-8, 0.5f, 0};
        k.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 2}));
        sweeper = world.CreateBody(k);
        bodies.push_back(sweeper);

        BodyDesc ball;
        ball.position = {-8, 0.3f, -3};
        ball.mass = 30;
        ball.continuous = true;
        ball.shapes.push_back(ShapeDesc::Sphere(0.3f));
        bodies.push_back(world.CreateBody(ball));

        ParticleRopeDesc r;
        r.segments = 16;
        r.length = 2.5f;
        r.first = RopeAttachment::ToBody(sweeper, {0, 0.5f, 0});
        // bodies.back() is the ball just pushed, so no other body may be added in between. The
        // ends start about 3 m apart on a 2.5 m rope, which means it is stretched from the first
        // step.
        r.last = RopeAttachment::ToBody(bodies.back(), {0, 0.3f, 0});
        rope = std::make_unique<ParticleRopeSim>(r, world);
    }

    // Steps count from zero on each call, so a second call would send the sweeper back to x = -8.
    // It needs more than 260 steps to reach both mid-run changes.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            // The sweeper is at x = 2 by now, having crossed the pile's centre at step 200. Index
            // 10 is pile body 8, a capsule; its handle stays in the list, and State skips it.
            if (i == 250) world.DestroyBody(bodies[10]);
            if (i == 260) world.AddExplosionForce(bodies[20], 500, {0, 0, 0}, 0, 0, ForceMode::Force);
            const float x = -8.0f + 0.04f * static_cast<float>(i);
            world.MoveKinematic(sweeper, {x, 0.5f, 0}, Quat::Euler({0, static_cast<float>(i) * 0.3f, 0}));
            world.Step();
            rope->Step(world, PhysicsWorld::kFixedStep);
            events += world.Events().size();
        }
    }

    std::vector<float> State() const {
        std::vector<float> s;
        for (BodyId b : bodies) {
            if (!world.IsValid(b)) continue;
            const Vec3 p = world.Position(b), v = world.Velocity(b), w = world.AngularVelocity(b);
            const Quat q = world.Rotation(b);
            s.insert(s.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z});
        }
        for (Vec3 p : rope->Positions()) s.insert(s.end(), {p.x, p.y, p.z});
        return s;
    }
};

TEST(Determinism, TwoWorldsWithTheSameSceneMatchByteForByteAfter500Steps) {
    Scene a, b;
    a.Run(500);
    b.Run(500);
    const auto sa = a.State(), sb = b.State();
    // Must hold before the memcmp, which reads sa.size() floats from both. A body alive in one
    // world and gone in the other shows up here, as 13 floats too few.
    ASSERT_EQ(sa.size(), sb.size());
    // Compares bits, so it is stricter than ==: even 0.0 and -0.0 count as different.
    EXPECT_EQ(std::memcmp(sa.data(), sb.data(), sa.size() * sizeof(float)), 0);
    EXPECT_EQ(a.events, b.events);
    // And the scene did something: the pile was swept and events flowed.
    EXPECT_GT(a.events, 1000u);
}

}  // namespace
}  // namespace engine::test

/*
 * Gives each physics test a fresh world, short builders for static, dynamic and kinematic bodies,
 * and helpers to collect and count contact events. The builders return the new body's id, which
 * tests then pass to the world or to the counting helpers. Run() gathers events across steps; a
 * test that calls world.Step() directly has to read them itself.
 */
#pragma once
// A world with a few builders and a stepper that keeps every event it saw.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine::test {

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsWorld world;

    /// Static 40 × 1 × 40 m slab whose top is at `top`.
    BodyId Floor(float top = 0.0f, int layer = 0, std::uint64_t tag = 1) {
        BodyDesc d;
        d.type = BodyType::Static;
        // The slab is 1 m thick, so its centre lies 0.5 m below the surface: top = 2 gives a
        // centre at 1.5.
        d.position = {0.0f, top - 0.5f, 0.0f};
        d.layer = layer;
        d.userTag = tag;
        d.shapes.push_back(ShapeDesc::Box({20.0f, 0.5f, 20.0f}));
        // Body and shape share the tag, so a hit can be identified by either.
        d.shapes.back().userTag = tag;
        return world.CreateBody(d);
    }

    BodyId Sphere(Vec3 at, float radius, float mass = 1.0f, BodyType type = BodyType::Dynamic, int layer = 0,
                  std::uint64_t tag = 0) {
        BodyDesc d;
        d.type = type;
        d.position = at;
        d.mass = mass;
        d.layer = layer;
        d.userTag = tag;
        d.shapes.push_back(ShapeDesc::Sphere(radius));
        d.shapes.back().userTag = tag;
        return world.CreateBody(d);
    }

    BodyId Box(Vec3 at, Vec3 halfExtents, float mass = 1.0f, BodyType type = BodyType::Dynamic, int layer = 0,
               std::uint64_t tag = 0, bool trigger = false) {
        BodyDesc d;
        d.type = type;
        d.position = at;
        d.mass = mass;
        d.layer = layer;
        d.userTag = tag;
        d.shapes.push_back(ShapeDesc::Box(halfExtents));
        d.shapes.back().trigger = trigger;
        d.shapes.back().userTag = tag;
        return world.CreateBody(d);
    }

    /// Steps `n` times and returns every event of those steps in order.
    std::vector<ContactEvent> Run(int n) {
        std::vector<ContactEvent> all;
        for (int i = 0; i < n; ++i) {
            world.Step();
            // Events are copied after each step, before the next one runs.
            all.insert(all.end(), world.Events().begin(), world.Events().end());
        }
        return all;
    }

    std::vector<ContactEvent> StepOnce() { return Run(1); }

    // Matches the pair either way round, so tests need not know which body the world lists first.
    static bool Involves(const ContactEvent& e, BodyId a, BodyId b) {
        return (e.bodyA == a && e.bodyB == b) || (e.bodyA == b && e.bodyB == a);
    }
    static int Count(const std::vector<ContactEvent>& events, ContactEventType type, BodyId a, BodyId b) {
        int n = 0;
        // The condition is a bool, adding 1 for a match and 0 otherwise.
        for (const ContactEvent& e : events) n += e.type == type && Involves(e, a, b);
        return n;
    }
    static int Count(const std::vector<ContactEvent>& events, ContactEventType type) {
        int n = 0;
        for (const ContactEvent& e : events) n += e.type == type;
        return n;
    }
};

}  // namespace engine::test

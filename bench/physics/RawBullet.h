#pragma once
// Raw Bullet set up the way PhysicsWorld sets it up (same broadphase, solver, gravity,
// friction as seen by the solver, angular damping), for side-by-side timing.
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsWorld.h"

namespace bench {

/// PhysicsWorld averages two frictions; Bullet multiplies them. Equal frictions of sqrt(f)
/// give the raw world the same combined friction f.
inline float RawFriction(float f) { return std::sqrt(f); }

/// Bullet's (1 - d)^dt damping that equals PhysicsWorld's 1 / (1 + drag·dt) at one step.
inline float RawDamping(float drag) {
    const float dt = engine::PhysicsWorld::kFixedStep;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

struct RawRigidWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    RawRigidWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
    ~RawRigidWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    /// Each call makes its own shape, as plain Bullet code does.
    btRigidBody* AddBox(btVector3 at, btVector3 halfExtents, float mass, float friction = 0.6f) {
        auto shape = std::make_unique<btBoxShape>(halfExtents);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = RawFriction(friction);
        info.m_angularDamping = RawDamping(0.05f);
        auto body = std::make_unique<btRigidBody>(info);
        world.addRigidBody(body.get());
        btRigidBody* raw = body.get();
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(body));
        return raw;
    }

    void Step() { world.stepSimulation(engine::PhysicsWorld::kFixedStep, 0, engine::PhysicsWorld::kFixedStep); }
};

}  // namespace bench

// The particle rope against Bullet's soft-body rope (btSoftBodyHelpers::CreateRope), both
// with the same number of segments, hung from a kinematic anchor and holding a 30 kg ball:
// stretch at rest, stretch while the anchor runs in a circle, and the cost of a step.
// The figures are recorded in docs/rope.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "bench/physics/RawBullet.h"
#include "engine/physics/ParticleRopeSim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = engine::PhysicsWorld::kFixedStep;
constexpr float kLength = 2.0f;
constexpr float kBallMass = 30.0f;
constexpr float kBallRadius = 0.25f;
const btVector3 kAnchor(0, 3, 0);

/// Where the anchor is at step `i` of the moving phase: a 1.5 m circle every 2 s (4.7 m/s).
btVector3 Circle(int i) {
    const float a = static_cast<float>(i) * kDt * 3.14159265f;
    return kAnchor + btVector3(1.5f * std::sin(a), 0, 1.5f * (1.0f - std::cos(a)));
}

/// One rope scene behind a common face.
struct Scene {
    virtual ~Scene() = default;
    virtual void Step(const btVector3& anchor) = 0;
    virtual float EndToEnd() const = 0;    ///< anchor point to the top of the ball, metres
    virtual float PathLength() const = 0;  ///< along the particles or nodes, metres
};

struct OurScene final : Scene {
    engine::PhysicsWorld world;
    engine::BodyId anchor, ball;
    std::unique_ptr<engine::ParticleRopeSim> rope;
    double ropeUs = 0;  ///< time spent in the rope's own step

    explicit OurScene(int segments, float ballMass = kBallMass, int iterations = 10) {
        engine::BodyDesc a;
        a.type = engine::BodyType::Kinematic;
        a.position = {kAnchor.x(), kAnchor.y(), kAnchor.z()};
        a.shapes.push_back(engine::ShapeDesc::Box({0.05f, 0.05f, 0.05f}));
        anchor = world.CreateBody(a);
        engine::BodyDesc b;
        b.position = {kAnchor.x(), kAnchor.y() - kLength - kBallRadius, kAnchor.z()};
        b.mass = ballMass;
        b.shapes.push_back(engine::ShapeDesc::Sphere(kBallRadius));
        ball = world.CreateBody(b);
        engine::ParticleRopeDesc d;
        d.segments = segments;
        d.iterations = iterations;
        d.length = kLength;
        d.first = engine::RopeAttachment::ToBody(anchor);
        d.last = engine::RopeAttachment::ToBody(ball, {0, kBallRadius, 0});
        rope = std::make_unique<engine::ParticleRopeSim>(d, world);
    }
    void Step(const btVector3& at) override {
        world.MoveKinematic(anchor, {at.x(), at.y(), at.z()}, {});
        world.Step();
        const auto t0 = Clock::now();
        rope->Step(world, kDt);
        ropeUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    float EndToEnd() const override {
        return engine::Distance(world.Position(anchor), world.TransformPoint(ball, {0, kBallRadius, 0}));
    }
    float PathLength() const override { return rope->PathLength(); }
};

struct SoftScene final : Scene {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape anchorShape{btVector3(0.05f, 0.05f, 0.05f)};
    btSphereShape ballShape{kBallRadius};
    std::unique_ptr<btRigidBody> anchor, ball;
    btSoftBody* rope = nullptr;

    explicit SoftScene(int segments, float ballMass = kBallMass, int iterations = 16) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.m_broadphase = &broadphase;
        info.m_dispatcher = &dispatcher;
        info.m_sparsesdf.Initialize();

        btRigidBody::btRigidBodyConstructionInfo a(0, nullptr, &anchorShape);
        a.m_startWorldTransform.setOrigin(kAnchor);
        anchor = std::make_unique<btRigidBody>(a);
        anchor->setCollisionFlags(anchor->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        anchor->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(anchor.get());

        btVector3 inertia;
        ballShape.calculateLocalInertia(ballMass, inertia);
        btRigidBody::btRigidBodyConstructionInfo b(ballMass, nullptr, &ballShape, inertia);
        b.m_startWorldTransform.setOrigin(kAnchor - btVector3(0, kLength + kBallRadius, 0));
        b.m_angularDamping = bench::RawDamping(0.05f);
        ball = std::make_unique<btRigidBody>(b);
        ball->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(ball.get());

        // res = nodes between the two ends: segments + 1 nodes in all.
        rope = btSoftBodyHelpers::CreateRope(info, kAnchor, kAnchor - btVector3(0, kLength, 0), segments - 1, 0);
        rope->m_cfg.piterations = iterations;
        rope->m_cfg.collisions = 0;  // ours does not collide either
        rope->setTotalMass(0.5f);
        rope->appendAnchor(0, anchor.get());
        rope->appendAnchor(rope->m_nodes.size() - 1, ball.get());
        world.addSoftBody(rope);
    }
    ~SoftScene() override {
        world.removeSoftBody(rope);
        delete rope;
        world.removeRigidBody(ball.get());
        world.removeRigidBody(anchor.get());
    }
    void Step(const btVector3& at) override {
        btTransform t = anchor->getWorldTransform();
        t.setOrigin(at);
        anchor->setWorldTransform(t);
        world.stepSimulation(kDt, 0, kDt);
    }
    float EndToEnd() const override {
        return (anchor->getWorldTransform().getOrigin() - ball->getWorldTransform() * btVector3(0, kBallRadius, 0)).length();
    }
    float PathLength() const override {
        float sum = 0;
        for (int i = 0; i + 1 < rope->m_nodes.size(); ++i) sum += (rope->m_nodes[i + 1].m_x - rope->m_nodes[i].m_x).length();
        return sum;
    }
};

template <class S>
void Stretch(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    const float ballMass = static_cast<float>(state.range(1));
    const int iterations = static_cast<int>(state.range(2));
    double restMean = 0, restMax = 0, moveMax = 0, movePathMax = 0;
    for (auto _ : state) {
        S scene(segments, ballMass, iterations);
        // 3 s hanging still; the last second is measured.
        double sum = 0, worst = 0;
        for (int i = 0; i < 150; ++i) {
            scene.Step(kAnchor);
            if (i >= 100) {
                const double s = scene.EndToEnd() / kLength - 1.0;
                sum += s;
                worst = std::max(worst, s);
            }
        }
        restMean = sum / 50.0;
        restMax = worst;
        // 4 s running in a circle.
        worst = 0;
        double worstPath = 0;
        for (int i = 0; i < 200; ++i) {
            scene.Step(Circle(i));
            worst = std::max(worst, scene.EndToEnd() / kLength - 1.0);
            worstPath = std::max(worstPath, scene.PathLength() / kLength - 1.0);
        }
        moveMax = worst;
        movePathMax = worstPath;
    }
    state.counters["rest_stretch_mean_pct"] = 100.0 * restMean;
    state.counters["rest_stretch_max_pct"] = 100.0 * restMax;
    state.counters["moving_stretch_max_pct"] = 100.0 * moveMax;
    state.counters["moving_path_stretch_max_pct"] = 100.0 * movePathMax;
}
// Arguments: segments, ball mass in kg (1 kg is the load the soft body was first measured
// with), solver iterations (ours: constraint passes; the soft body: position iterations).
BENCHMARK_TEMPLATE(Stretch, OurScene)
    ->Args({16, 30, 10})->Args({32, 30, 10})->Args({32, 1, 10})->Args({32, 30, 4})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Stretch, SoftScene)
    ->Args({16, 30, 16})->Args({32, 30, 16})->Args({32, 1, 16})->Args({32, 30, 64})->Args({32, 30, 256})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

/// Per-step cost, interleaved in blocks of 100 steps so both see the same machine state.
/// Arguments: segments, soft-body position iterations.
void BM_Rope_StepCost_OursVsSoftBody(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    OurScene ours(segments);
    SoftScene soft(segments, kBallMass, static_cast<int>(state.range(1)));
    for (int i = 0; i < 150; ++i) {
        ours.Step(kAnchor);
        soft.Step(kAnchor);
    }
    double oursUs = 0, softUs = 0;
    ours.ropeUs = 0;
    int step = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 100; ++i) soft.Step(Circle(step + i));
        auto t1 = Clock::now();
        for (int i = 0; i < 100; ++i) ours.Step(Circle(step + i));
        auto t2 = Clock::now();
        softUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        oursUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        step += 100;
    }
    const double steps = static_cast<double>(state.iterations()) * 100.0;
    state.counters["soft_us_per_step"] = softUs / steps;
    state.counters["ours_us_per_step"] = oursUs / steps;
    state.counters["ours_rope_only_us_per_step"] = ours.ropeUs / steps;
    state.counters["ratio_ours_over_soft"] = oursUs / softUs;
}
BENCHMARK(BM_Rope_StepCost_OursVsSoftBody)->Args({16, 16})->Args({32, 16})->Args({32, 256})->Unit(benchmark::kMillisecond);

}  // namespace

// The whole fixed step of the densest World 1 layout in full play — game logic, physics and
// the crowd — against raw Bullet and a raw DetourCrowd doing the same physics and steering
// work on the same bodies and agents in the same run. Goal: ratio <= 1.5.
//
// Ours: World::RunFrame of 0.02 s (one fixed step: every component's hooks, the physics
// step, the rope, contacts to the hooks; the frame's logic, sequences, agents, late hooks).
// Raw: a btDiscreteDynamicsWorld holding the same colliders as the level (each body's solid
// shapes in one compound, its triggers in a second object, the same pair rules), stepped
// once, plus a dtCrowd on the level's own navigation mesh with one agent per running agent
// of the level, every one sent after the player each step, updated once. Each window of 50
// steps starts from a fresh copy of the level's bodies and agents (debris comes and goes);
// before each raw step its kinematic bodies and the ball are put where ours are (the chain
// moves the ball; there is no rope on the raw side, so the rope's cost counts against ours).
//
// Counters per step: ours_us, raw_us, ratio = ours / raw; bodies and agents on the raw side.
// Times are the thread's CPU time: the machine is shared.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/game/ChasingLevel.h"
#include "bench/nav/ChaseLevel.h"
#include "bench/physics/RawBullet.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavRawAccess.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Quat;
using engine::Vec3;

/// CLOCK_THREAD_CPUTIME_ID in microseconds.
double ThreadMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
btTransform Bt(Vec3 p, Quat q) { return btTransform(Bt(q), Bt(p)); }

constexpr int kWindow = 50;

/// GAME_STEP_BENCH_FACTOR=n runs n times as many steps (for a profiler; figures are per step).
int ProfileFactor() {
    const char* f = std::getenv("GAME_STEP_BENCH_FACTOR");
    return f ? std::max(1, std::atoi(f)) : 1;
}  ///< steps between two copies of the level

/// The level's colliders and agents copied into raw Bullet and a raw DetourCrowd.
class RawLevel {
public:
    RawLevel(engine::World& w, const engine::Vec3 player) : layers_(w.Get<engine::PhysicsSubsystem>()->physicsWorld().Layers()) {
        raw_.world.getPairCache()->setOverlapFilterCallback(&filter_);
        filter_.owner = this;
        CopyBodies(w);
        engine::NavWorld* nav = w.Get<engine::NavSubsystem>()->navWorld();
        if (!nav) return;
        crowd_ = std::make_unique<chase::RawCrowd>(engine::NavWorldAccess::Mesh(*nav), nav->Settings().agentRadius);
        for (engine::NavMeshAgent* a : w.FindObjectsOfType<engine::NavMeshAgent>()) {
            if (!a->isActiveAndEnabled()) continue;
            engine::AgentParams p;
            p.radius = a->radius;
            p.height = a->height;
            p.speed = a->speed;
            p.acceleration = a->acceleration;
            crowd_->Add(a->transform().position(), p);
        }
        (void)player;
    }
    int bodies() const { return int(bodies_.size()); }
    int agents() const { return crowd_ ? int(crowd_->idx.size()) : 0; }

    /// Kinematic bodies and the ball where ours are now (not timed).
    void Follow() {
        for (Body& b : bodies_) {
            if (!b.source || b.type == Static) continue;
            const engine::Transform& t = b.source->transform();
            if (b.type == Kinematic) {
                b.rb->setWorldTransform(Bt(t.position(), t.rotation()));
                if (b.trigger) b.trigger->setWorldTransform(b.rb->getWorldTransform());
            } else if (b.followed) {
                b.rb->setWorldTransform(Bt(t.position(), t.rotation()));
                if (auto* rb = b.source->GetComponent<engine::Rigidbody>()) b.rb->setLinearVelocity(Bt(rb->velocity()));
            }
        }
    }
    /// One physics step and one crowd update with every agent sent after `target` (timed).
    void Step(Vec3 target) {
        raw_.Step();
        for (Body& b : bodies_)
            if (b.trigger && b.type == Dynamic) b.trigger->setWorldTransform(b.rb->getWorldTransform());
        if (!crowd_) return;
        for (int i = 0; i < agents(); ++i) crowd_->Retarget(i, target);
        crowd_->crowd->update(float(gamebench::kStep), nullptr);
    }

private:
    enum Type { Static, Kinematic, Dynamic };
    struct Body {
        engine::GameObject* source = nullptr;
        Type type = Static;
        int layer = 0;
        bool followed = false;  ///< moved by the chain on our side: copied, not simulated alone
        btRigidBody* rb = nullptr;
        btCollisionObject* trigger = nullptr;
    };
    /// Our pair rules: layers that collide; a trigger with anything but two statics; solids
    /// only when one side is dynamic.
    struct Filter final : btOverlapFilterCallback {
        RawLevel* owner = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            const Body& b0 = owner->bodies_[std::size_t(o0->getUserIndex())];
            const Body& b1 = owner->bodies_[std::size_t(o1->getUserIndex())];
            if (&b0 == &b1 || !owner->layers_.Collides(b0.layer, b1.layer)) return false;
            if (o0->getUserIndex2() == 1 || o1->getUserIndex2() == 1) return b0.type != Static || b1.type != Static;
            return b0.type == Dynamic || b1.type == Dynamic;
        }
    };

    void CopyBodies(engine::World& w) {
        struct Piece {
            engine::ShapeDesc shape;
            Vec3 at;
            Quat turn;
        };
        struct Group {
            std::vector<Piece> solid, triggers;
        };
        std::map<engine::GameObject*, Group> groups;  // by body object (a static collider: its own)
        std::vector<engine::GameObject*> order;
        w.ForEachObject(false, [&](engine::GameObject& o) {
            for (engine::Collider* c : o.GetComponents<engine::Collider>()) {
                if (!c->isActiveAndEnabled()) continue;
                engine::Rigidbody* body = c->attachedRigidbody();
                engine::GameObject* key = body ? &body->gameObject() : &o;
                const Vec3 s = o.transform().lossyScale();
                Piece p{c->LocalShape({std::abs(s.x), std::abs(s.y), std::abs(s.z)}),
                        o.transform().TransformPoint(c->center), o.transform().rotation()};
                p.turn = p.turn * p.shape.rotation;
                if (!groups.count(key)) order.push_back(key);
                (c->isTrigger ? groups[key].triggers : groups[key].solid).push_back(p);
            }
        });
        bodies_.reserve(order.size());
        for (engine::GameObject* o : order) {
            const Group& g = groups[o];
            engine::Rigidbody* rb = o->GetComponent<engine::Rigidbody>();
            Body b;
            b.source = o;
            b.layer = o->layer();
            b.type = !rb || !rb->isActiveAndEnabled() ? Static : rb->isKinematic ? Kinematic : Dynamic;
            b.followed = b.type == Dynamic && o->CompareTag("Bomb");
            const Vec3 at = b.type == Static ? Vec3{} : o->transform().position();
            const Quat turn = b.type == Static ? Quat{} : o->transform().rotation();
            const btTransform pose = Bt(at, turn);
            auto compound = [&](const std::vector<Piece>& pieces) {
                auto c = std::make_unique<btCompoundShape>(pieces.size() > 8, int(pieces.size()));
                for (const Piece& p : pieces) {
                    const Quat local = turn.conjugate() * p.turn;
                    c->addChildShape(Bt(turn.conjugate() * (p.at - at), local), Shape(p.shape));
                }
                btCompoundShape* out = c.get();
                shapes_.push_back(std::move(c));
                return out;
            };
            const int index = int(bodies_.size());
            if (!g.solid.empty() || b.type != Static) {
                btCompoundShape* shape = compound(g.solid);
                const float mass = b.type == Dynamic ? rb->mass : 0.0f;
                btVector3 inertia(0, 0, 0);
                if (mass > 0 && !g.solid.empty()) shape->calculateLocalInertia(mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
                info.m_startWorldTransform = pose;
                info.m_friction = bench::RawFriction(0.6f);
                info.m_linearDamping = b.type == Dynamic ? bench::RawDamping(rb->drag) : 0.0f;
                info.m_angularDamping = b.type == Dynamic ? bench::RawDamping(rb->angularDrag) : 0.0f;
                auto body = std::make_unique<btRigidBody>(info);
                body->setUserIndex(index);
                body->setUserIndex2(0);
                if (b.type == Kinematic) {
                    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                    body->setActivationState(DISABLE_DEACTIVATION);
                } else if (b.type == Dynamic) {
                    const int f = rb->constraints;
                    body->setLinearFactor(btVector3(f & 1 ? 0 : 1, f & 2 ? 0 : 1, f & 4 ? 0 : 1));
                    body->setAngularFactor(btVector3(f & 8 ? 0 : 1, f & 16 ? 0 : 1, f & 32 ? 0 : 1));
                    body->setGravity(rb->useGravity ? btVector3(0, -9.81f, 0) : btVector3(0, 0, 0));
                    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                }
                raw_.world.addRigidBody(body.get(), -1, -1);
                b.rb = body.get();
                raw_.bodies.push_back(std::move(body));
            }
            if (!g.triggers.empty()) {
                auto t = std::make_unique<btCollisionObject>();
                t->setCollisionShape(compound(g.triggers));
                t->setWorldTransform(pose);
                t->setUserIndex(index);
                t->setUserIndex2(1);
                t->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     (b.type == Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT));
                t->setActivationState(b.type == Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
                raw_.world.addCollisionObject(t.get(), -1, -1);
                b.trigger = t.get();
                triggers_.push_back(std::move(t));
            }
            bodies_.push_back(b);
        }
    }

    btCollisionShape* Shape(const engine::ShapeDesc& d) {
        std::unique_ptr<btCollisionShape> s;
        switch (d.type) {
            case engine::ShapeType::Sphere: s = std::make_unique<btSphereShape>(d.radius); break;
            case engine::ShapeType::Capsule: s = std::make_unique<btCapsuleShape>(d.radius, std::max(0.0f, d.height - 2 * d.radius)); break;
            default: s = std::make_unique<btBoxShape>(Bt(d.halfExtents)); break;
        }
        btCollisionShape* out = s.get();
        shapes_.push_back(std::move(s));
        return out;
    }

    const engine::LayerMatrix& layers_;
    Filter filter_;
    std::vector<Body> bodies_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> triggers_;
    std::unique_ptr<chase::RawCrowd> crowd_;
    // Declared last: its destructor takes the bodies out of the world before they go.
    bench::RawRigidWorld raw_;

public:
    ~RawLevel() {
        for (auto& t : triggers_) raw_.world.removeCollisionObject(t.get());
    }
};

void BM_DensestLayoutStep_OursVsRawBulletAndCrowd(benchmark::State& state) {
    gamebench::ChasingLevel level(int(state.range(0)));
    for (int i = 0; i < 100; ++i) level.Frame();  // the chase is on, the ball swinging
    double ours = 0, raw = 0;
    long steps = 0;
    int bodies = 0, agents = 0;
    std::unique_ptr<RawLevel> copy;
    for (auto _ : state) {
        if (steps % kWindow == 0) {
            state.PauseTiming();
            copy.reset();
            copy = std::make_unique<RawLevel>(level.world(), level.PlayerPosition());
            bodies = copy->bodies();
            agents = copy->agents();
            state.ResumeTiming();
        }
        copy->Follow();
        const Vec3 p = level.PlayerPosition();
        // Alternate who goes first so neither always finds the caches warm.
        auto runOurs = [&] {
            const double s = ThreadMicros();
            level.Frame();
            ours += ThreadMicros() - s;
        };
        auto runRaw = [&] {
            const double s = ThreadMicros();
            copy->Step({p.x, 0, p.z});
            raw += ThreadMicros() - s;
        };
        if (steps % 2 == 0) {
            runOurs();
            runRaw();
        } else {
            runRaw();
            runOurs();
        }
        ++steps;
    }
    state.counters["ours_us"] = ours / double(steps);
    state.counters["raw_us"] = raw / double(steps);
    state.counters["ratio"] = ours / raw;
    state.counters["bodies"] = bodies;
    state.counters["agents"] = agents;
    state.counters["officers"] = level.officers;
}
// "Level" 5 is the sixth layout, the densest of World 1.
BENCHMARK(BM_DensestLayoutStep_OursVsRawBulletAndCrowd)->Arg(5)->Unit(benchmark::kMicrosecond)->Iterations(1000 * ProfileFactor());

}  // namespace

// A wall shatters: 200 small debris bodies spawned in one frame on a static level, pushed,
// then stepped. The spawn frame (creation + first step) against the median of the next 50
// steps, for PhysicsWorld and for raw Bullet making a shape per body.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/physics/RawBullet.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPieces = 200;
constexpr int kFollowing = 50;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The 0.21 m pitch leaves a 1 cm gap between bricks, so none start out overlapping, and row 0 sits
// at half a brick's height, just touching the floor at y = 0. Piece 23 is column 3, row 1: x =
// 0.63 - 2.0 = -1.37, y = 0.31.
btVector3 PiecePosition(int i) {
    // A 20 × 10 wall of 0.2 m bricks, 1 brick thick, standing at z = 0.
    return btVector3(static_cast<float>(i % 20) * 0.21f - 2.0f, 0.1f + static_cast<float>(i / 20) * 0.21f, 0.0f);
}

// Takes a copy because sorting would reorder the caller's samples. The list must not be empty;
// with 50 samples it returns index 25, the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds for one run; the benchmark also uses it to hold sums over runs.
struct Figures {
    double spawn = 0, median = 0;
};

Figures RunOurs() {
    engine::PhysicsWorld world;
    auto addStatic = [&world](engine::Vec3 at, engine::Vec3 halfExtents) {
        engine::BodyDesc d;
        d.type = engine::BodyType::Static;
        d.position = at;
        d.shapes.push_back(engine::ShapeDesc::Box(halfExtents));
        world.CreateBody(d);
    };
    addStatic({0, -0.5f, 0}, {30, 0.5f, 30});
    // Piece 7 is column 2, row 1, so x = 0 and z = 10. The nearest row reaches down to z = 2,
    // clear of the debris at z = 0.
    for (int i = 0; i < 20; ++i)
        addStatic({static_cast<float>(i % 5) * 5.0f - 10.0f, 1.5f, static_cast<float>(i / 5) * 5.0f + 5.0f}, {0.2f, 1.5f, 3});
    // Steps once before the clock starts, so first-step work for the static level is not charged
    // to the spawn frame.
    world.Step();

    Figures f;
    const auto t0 = Clock::now();
    for (int i = 0; i < kPieces; ++i) {
        engine::BodyDesc d;
        const btVector3 p = PiecePosition(i);
        d.position = {p.x(), p.y(), p.z()};
        d.mass = 0.01f;
        d.shapes.push_back(engine::ShapeDesc::Box({0.1f, 0.1f, 0.1f}));
        const engine::BodyId b = world.CreateBody(d);
        world.AddExplosionForce(b, 2.0f, {0, 0.5f, -1.0f}, 0.0f);
    }
    // Inside the timed span, so the spawn figure includes the new bodies' first step.
    world.Step();
    f.spawn = Ms(t0, Clock::now());
    std::vector<double> steps;
    for (int s = 0; s < kFollowing; ++s) {
        const auto a = Clock::now();
        world.Step();
        steps.push_back(Ms(a, Clock::now()));
    }
    f.median = Median(steps);
    return f;
}

Figures RunRaw() {
    bench::RawRigidWorld raw;
    raw.AddBox(btVector3(0, -0.5f, 0), btVector3(30, 0.5f, 30), 0);
    for (int i = 0; i < 20; ++i)
        raw.AddBox(btVector3(static_cast<float>(i % 5) * 5.0f - 10.0f, 1.5f, static_cast<float>(i / 5) * 5.0f + 5.0f),
                   btVector3(0.2f, 1.5f, 3), 0);
    raw.Step();

    Figures f;
    const btVector3 centre(0, 0.5f, -1.0f);
    const auto t0 = Clock::now();
    for (int i = 0; i < kPieces; ++i) {
        btRigidBody* b = raw.AddBox(PiecePosition(i), btVector3(0.1f, 0.1f, 0.1f), 0.01f);
        // Normalizing gives each piece a 2 N push whatever its distance. The centre is 1 m off the
        // wall's plane, so the vector never has zero length.
        b->applyCentralForce((b->getCenterOfMassPosition() - centre).normalized() * 2.0f);
    }
    raw.Step();
    f.spawn = Ms(t0, Clock::now());
    std::vector<double> steps;
    for (int s = 0; s < kFollowing; ++s) {
        const auto a = Clock::now();
        raw.Step();
        steps.push_back(Ms(a, Clock::now()));
    }
    f.median = Median(steps);
    return f;
}

void BM_DebrisBurst_SpawnFrameVsFollowingSteps(benchmark::State& state) {
    Figures ours, raw;
    for (auto _ : state) {
        const Figures r = RunRaw(), o = RunOurs();
        raw.spawn += r.spawn;
        raw.median += r.median;
        ours.spawn += o.spawn;
        ours.median += o.median;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_spawn_ms"] = ours.spawn / n;
    state.counters["ours_median_step_ms"] = ours.median / n;
    // A ratio of sums, not a mean of ratios: spawns 4 and 4 over medians 1 and 3 give 2, not 2.67.
    state.counters["ours_spawn_over_median"] = ours.spawn / ours.median;
    state.counters["raw_spawn_ms"] = raw.spawn / n;
    state.counters["raw_median_step_ms"] = raw.median / n;
    state.counters["spawn_ours_over_raw"] = ours.spawn / raw.spawn;
}
// The reported time also covers building both levels, so the comparison lies in the counters.
BENCHMARK(BM_DebrisBurst_SpawnFrameVsFollowingSteps)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

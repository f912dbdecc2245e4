// 500 boxes dropped onto a floor, 300 fixed steps: PhysicsWorld (contact events collected
// every step) against raw Bullet, interleaved in one run. Goal: ratio <= 1.1.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/physics/RawBullet.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoxes = 500;
constexpr int kSteps = 300;

btVector3 BoxPosition(int i) {
    // 10 × 10 columns, 5 layers, 1.2 m apart, slightly staggered so the stacks topple.
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    return btVector3(static_cast<float>(x) * 1.2f - 6.0f + 0.1f * static_cast<float>(y), 1.0f + static_cast<float>(y) * 1.3f,
                     static_cast<float>(z) * 1.2f - 6.0f);
}

double RunOurs(std::size_t& events) {
    engine::PhysicsWorld world;
    engine::BodyDesc floor;
    floor.type = engine::BodyType::Static;
    floor.position = {0, -0.5f, 0};
    floor.shapes.push_back(engine::ShapeDesc::Box({50, 0.5f, 50}));
    world.CreateBody(floor);
    for (int i = 0; i < kBoxes; ++i) {
        engine::BodyDesc d;
        const btVector3 p = BoxPosition(i);
        d.position = {p.x(), p.y(), p.z()};
        d.shapes.push_back(engine::ShapeDesc::Box({0.5f, 0.5f, 0.5f}));
        world.CreateBody(d);
    }
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) {
        world.Step();
        events += world.Events().size();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double RunRaw() {
    bench::RawRigidWorld raw;
    raw.AddBox(btVector3(0, -0.5f, 0), btVector3(50, 0.5f, 50), 0);
    for (int i = 0; i < kBoxes; ++i) raw.AddBox(BoxPosition(i), btVector3(0.5f, 0.5f, 0.5f), 1.0f);
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) raw.Step();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_FallingBoxes_OursVsRawBullet(benchmark::State& state) {
    double ours = 0, raw = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        raw += RunRaw();
        ours += RunOurs(events);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = raw / n;
    state.counters["ours_ms"] = ours / n;
    state.counters["ratio"] = ours / raw;
    state.counters["events_per_step"] = static_cast<double>(events) / (n * kSteps);
}
// Other work on the machine moves single runs by several percent: report the median of 5.
BENCHMARK(BM_FallingBoxes_OursVsRawBullet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

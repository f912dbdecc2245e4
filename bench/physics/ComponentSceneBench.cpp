// The physics through the component runtime: scenes of Rigidbody and BoxCollider objects
// stepped by World::RunFrame, against raw Bullet doing the same work in the same run.
//
// - 500 boxes dropped onto a floor, 300 frames of one fixed step each. Goal: ratio <= 1.1.
// - A burst: 200 debris pieces spawned from a template in one frame's frame step (with a push
//   each) on a static level, then the following second of frames. Goal: the worst frame (the
//   spawn frame or one after it) <= 2 × the median frame of that second.
//
// Times are the thread's CPU time, not wall time: the machine these run on is shared, and
// being scheduled out would otherwise land on whichever side happened to be running.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/physics/RawBullet.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"

namespace {

/// CLOCK_THREAD_CPUTIME_ID as a std::chrono clock.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
using nlohmann::json;
constexpr double kFrame = 0.02;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// A content folder with one empty scene and the debris template, for the worlds below.
struct Content {
    std::filesystem::path dir;
    Content() {
        char tmpl[] = "/tmp/chainbreak-physics-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        std::ofstream(dir / "project.json") << json{{"scenes", {"Bench"}}}.dump();
        std::ofstream(dir / "scenes" / "Bench.json") << json{{"objects", json::array()}}.dump();
        // A 0.2 m brick of 10 g, as a broken wall leaves them.
        std::ofstream(dir / "templates" / "Debris.json")
            << json{{"name", "Debris"},
                    {"scale", {0.2, 0.2, 0.2}},
                    {"components", {{{"type", "Rigidbody"}, {"mass", 0.01}}, {{"type", "BoxCollider"}}}}}
                   .dump();
    }
    ~Content() { std::filesystem::remove_all(dir); }
};

const Content& TheContent() {
    static Content c;
    return c;
}

std::unique_ptr<engine::World> MakeWorld() {
    engine::RegisterPhysicsComponents();
    engine::Project p;
    engine::Project::Load(TheContent().dir, p);
    auto w = std::make_unique<engine::World>(std::move(p));
    engine::InstallPhysics(*w);
    w->templates().LoadAll();
    w->LoadSceneNow("Bench");
    return w;
}

engine::GameObject& StaticBox(engine::World& w, engine::Vec3 at, engine::Vec3 size) {
    engine::GameObject& o = w.CreateObject("Static");
    o.transform().SetPosition(at);
    o.AddComponent<engine::BoxCollider>()->size = size;
    return o;
}

// ---- 500 falling boxes ------------------------------------------------------------------------

constexpr int kBoxes = 500;
constexpr int kSteps = 300;

engine::Vec3 BoxPosition(int i) {
    // As bench/physics/FallingBoxesBench.cpp: 10 × 10 columns, 5 layers, slightly staggered.
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    return {float(x) * 1.2f - 6.0f + 0.1f * float(y), 1.0f + float(y) * 1.3f, float(z) * 1.2f - 6.0f};
}

double RunComponents() {
    auto w = MakeWorld();
    StaticBox(*w, {0, -0.5f, 0}, {100, 1, 100});
    for (int i = 0; i < kBoxes; ++i) {
        engine::GameObject& o = w->CreateObject("Box");
        o.transform().SetPosition(BoxPosition(i));
        o.AddComponent<engine::Rigidbody>();
        o.AddComponent<engine::BoxCollider>();
    }
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) w->RunFrame(kFrame, false);
    const double ms = Ms(t0, Clock::now());
    if (w->Get<engine::PhysicsSubsystem>()->stepCount() != kSteps) std::abort();
    return ms;
}

double RunRawBoxes() {
    bench::RawRigidWorld raw;
    raw.AddBox(btVector3(0, -0.5f, 0), btVector3(50, 0.5f, 50), 0);
    for (int i = 0; i < kBoxes; ++i) {
        const engine::Vec3 p = BoxPosition(i);
        raw.AddBox(btVector3(p.x, p.y, p.z), btVector3(0.5f, 0.5f, 0.5f), 1.0f);
    }
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) raw.Step();
    return Ms(t0, Clock::now());
}

void BM_FallingBoxes_ComponentsVsRawBullet(benchmark::State& state) {
    double ours = 0, raw = 0;
    for (auto _ : state) {
        raw += RunRawBoxes();
        ours += RunComponents();
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = raw / n;
    state.counters["components_ms"] = ours / n;
    state.counters["ratio"] = ours / raw;
}
// Other work on the machine moves single runs by several percent: report the median of 5.
BENCHMARK(BM_FallingBoxes_ComponentsVsRawBullet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- a burst of debris ------------------------------------------------------------------------

constexpr int kPieces = 200;
constexpr int kFollowing = 50;  ///< one second of frames

engine::Vec3 PiecePosition(int i) {
    // A 20 × 10 wall of 0.2 m bricks at z = 0, as in bench/physics/DebrisBurstBench.cpp.
    return {float(i % 20) * 0.21f - 2.0f, 0.1f + float(i / 20) * 0.21f, 0.0f};
}

/// Game code that shatters a wall: in the frame it is armed, spawns the pieces from a
/// template and pushes each, as a weapon's frame step does.
class BurstSpawner final : public engine::Component {
public:
    bool armed = false;
    void Update() override {
        if (!armed) return;
        armed = false;
        const engine::Vec3 centre{0, 0.5f, -1.0f};
        for (int i = 0; i < kPieces; ++i) {
            engine::GameObject* d = gameObject().world().Spawn("Debris", PiecePosition(i), engine::Quat{});
            d->GetComponent<engine::Rigidbody>()->AddExplosionForce(2.0f, centre, 0.0f);
        }
    }
    static void Describe(engine::TypeInfo<BurstSpawner>&) {}
};

struct BurstFigures {
    double spawnFrame = 0, nextFrame = 0, median = 0, worst = 0;
};

BurstFigures RunBurst() {
    engine::Types().Register<BurstSpawner>("BurstSpawner");
    auto w = MakeWorld();
    StaticBox(*w, {0, -0.5f, 0}, {60, 1, 60});
    for (int i = 0; i < 20; ++i)
        StaticBox(*w, {float(i % 5) * 5.0f - 10.0f, 1.5f, float(i / 5) * 5.0f + 5.0f}, {0.4f, 3, 6});
    auto* spawner = w->CreateObject("Weapon").AddComponent<BurstSpawner>();
    for (int i = 0; i < 5; ++i) w->RunFrame(kFrame, false);

    BurstFigures f;
    spawner->armed = true;
    auto t0 = Clock::now();
    w->RunFrame(kFrame, false);  // the pieces are made in this frame's frame step
    f.spawnFrame = Ms(t0, Clock::now());
    std::vector<double> frames;
    for (int s = 0; s < kFollowing; ++s) {
        const auto a = Clock::now();
        w->RunFrame(kFrame, false);  // the first one steps them for the first time
        frames.push_back(Ms(a, Clock::now()));
    }
    if (w->Get<engine::PhysicsSubsystem>()->physicsWorld().BodyCount() != std::size_t(21 + kPieces)) std::abort();
    f.nextFrame = frames.front();
    f.median = Median(frames);
    f.worst = std::max(f.spawnFrame, *std::max_element(frames.begin(), frames.end()));
    return f;
}

void BM_DebrisBurst_ComponentsSpawnFrameVsFollowingSecond(benchmark::State& state) {
    BurstFigures sum;
    double worstRatio = 0;
    for (auto _ : state) {
        const BurstFigures f = RunBurst();
        sum.spawnFrame += f.spawnFrame;
        sum.nextFrame += f.nextFrame;
        sum.median += f.median;
        sum.worst += f.worst;
        worstRatio = std::max(worstRatio, f.worst / f.median);
    }
    const double n = double(state.iterations());
    state.counters["spawn_frame_ms"] = sum.spawnFrame / n;
    state.counters["next_frame_ms"] = sum.nextFrame / n;
    state.counters["median_frame_ms"] = sum.median / n;
    state.counters["worst_over_median"] = sum.worst / sum.median;
    state.counters["worst_run_worst_over_median"] = worstRatio;
}
BENCHMARK(BM_DebrisBurst_ComponentsSpawnFrameVsFollowingSecond)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

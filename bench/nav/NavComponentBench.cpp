// The chase of NavBench (40 agents after moving targets over a 60 x 60 m level with 30
// obstacles), built as a scene of NavStatic, NavMeshObstacle and NavMeshAgent components
// and run through World::RunFrame, against the raw DetourCrowd doing the same work in the
// same run.
//
// What is compared is the navigation cost of a frame: ours = the navigation stage
// (timed by two stopwatch subsystems either side of the navigation subsystem) plus the
// chasers' NavMeshAgent::SetDestination calls; raw = findNearestPoly + requestMoveTarget
// for the same retargets + dtCrowd::update. Counters per frame: ours_us, raw_us,
// ratio = ours / raw, and frame_us (the whole RunFrame, for scale).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "ChaseLevel.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavRawAccess.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/nav/Navigation.h"

namespace {

using namespace chase;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// ---- what the scene's game code would be -----------------------------------------------------

struct BenchClock {
    static inline long frame = 0;           ///< the benchmark's frame, as the raw side counts it
    static inline double retargetUs = 0;    ///< time inside SetDestination, summed
    static inline Clock::time_point stageStart;
    static inline double stageUs = 0;       ///< time inside the navigation stage, summed
};

/// Sends its agent after target `index`, kRetargetFrames apart, as the raw side does.
class Chaser final : public engine::Component {
public:
    int index = 0;
    void Update() override {
        if (BenchClock::frame % kRetargetFrames != 0) return;
        auto* agent = GetComponent<engine::NavMeshAgent>();
        const auto s = Clock::now();
        agent->SetDestination(Target(index, float(BenchClock::frame) * kDt));
        BenchClock::retargetUs += Micros(Clock::now() - s);
    }
    static void Describe(engine::TypeInfo<Chaser>& t) { t.Field("index", &Chaser::index); }
};

/// Stopwatches either side of the navigation subsystem in stage 6.
struct StageStart final : engine::Subsystem {
    void UpdateAgents(engine::World&, float) override { BenchClock::stageStart = Clock::now(); }
};
struct StageEnd final : engine::Subsystem {
    void UpdateAgents(engine::World&, float) override { BenchClock::stageUs += Micros(Clock::now() - BenchClock::stageStart); }
};

// ---- the scene -------------------------------------------------------------------------

json V(Vec3 v) { return json::array({v.x, v.y, v.z}); }

/// The same level as Level60() and AddObstacles(), as scene objects.
json ChaseScene() {
    json objects = json::array();
    objects.push_back({{"name", "Floor"},
                       {"position", V({0, -0.1f, 0})},
                       {"components", json::array({{{"type", "NavStatic"}, {"size", V({60, 0.2f, 60})}}})}});
    for (int i = 0; i < 12; ++i) {
        const float x = -22.5f + 15.0f * float(i % 4), z = -20.0f + 20.0f * float(i / 4);
        objects.push_back(
            {{"name", "Wall"},
             {"position", V({x, 1, z})},
             {"rotation", V({0, float(i) * 25.0f, 0})},
             {"components",
              json::array({{{"type", "NavStatic"}, {"walkable", false}, {"size", V({6, 2, 0.6f})}}})}});
    }
    for (int i = 0; i < kObstacles; ++i) {
        json c = i % 2 == 0 ? json{{"shape", "Cylinder"}, {"radius", 0.6f}, {"height", 1.5f}, {"center", V({0, 0.75f, 0})}}
                            : json{{"shape", "Box"}, {"size", V({1.6f, 1, 1})}, {"center", V({0, 0.5f, 0})}};
        c["type"] = "NavMeshObstacle";
        objects.push_back({{"name", "Obstacle"},
                           {"position", V(ObstaclePos(i))},
                           {"rotation", V({0, i % 2 == 0 ? 0.0f : float(i) * 17.0f, 0})},
                           {"components", json::array({c})}});
    }
    for (int i = 0; i < kAgents; ++i) {
        objects.push_back({{"name", "Chaser"},
                           {"position", V(AgentStart(i))},
                           {"components", json::array({{{"type", "NavMeshAgent"}},
                                                       {{"type", "Chaser"}, {"index", i}}})}});
    }
    return {{"objects", objects}};
}

struct ChaseWorld {
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    ChaseWorld() {
        engine::RegisterNavigationComponents();
        engine::Types().Register<Chaser>("Chaser");
        char tmpl[] = "/tmp/chainbreak-navbench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Chase.json") << ChaseScene().dump();
        std::ofstream(dir / "project.json") << json{{"scenes", {"Chase"}}}.dump();
        engine::Project p;
        if (!engine::Project::Load(dir, p).ok()) std::abort();
        world = std::make_unique<engine::World>(std::move(p));
        world->AddSubsystem(std::make_unique<StageStart>());
        engine::InstallNavigation(*world);
        world->AddSubsystem(std::make_unique<StageEnd>());
        if (!world->LoadSceneNow("Chase").ok() || !world->errors().empty()) std::abort();
    }
    ~ChaseWorld() {
        world.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_ChaseThroughComponents(benchmark::State& state) {
    ChaseWorld ours;
    auto rawWorld = BuildLevel();
    AddObstacles(*rawWorld);  // carve the raw mesh the same way; its own crowd stays empty
    RawCrowd raw(engine::NavWorldAccess::Mesh(*rawWorld), rawWorld->Settings().agentRadius);
    for (int i = 0; i < kAgents; ++i) raw.Add(AgentStart(i), AgentParams{});

    BenchClock::frame = 0;
    BenchClock::retargetUs = 0;
    BenchClock::stageUs = 0;
    double rawUs = 0, frameUs = 0;
    long frame = 0;
    for (auto _ : state) {
        BenchClock::frame = frame;
        const float t = float(frame) * kDt;
        auto runOurs = [&] {
            const auto s = Clock::now();
            ours.world->RunFrame(kDt, false);
            frameUs += Micros(Clock::now() - s);
        };
        auto runRaw = [&] {
            const auto s = Clock::now();
            if (frame % kRetargetFrames == 0)
                for (int i = 0; i < kAgents; ++i) raw.Retarget(i, Target(i, t));
            raw.crowd->update(kDt, nullptr);
            rawUs += Micros(Clock::now() - s);
        };
        // Alternate who goes first so neither always finds the caches warm.
        if (frame % 2 == 0) {
            runOurs();
            runRaw();
        } else {
            runRaw();
            runOurs();
        }
        ++frame;
    }
    const double oursUs = BenchClock::stageUs + BenchClock::retargetUs;
    state.counters["ours_us"] = oursUs / double(frame);
    state.counters["raw_us"] = rawUs / double(frame);
    state.counters["ratio"] = oursUs / rawUs;
    state.counters["frame_us"] = frameUs / double(frame);
}
BENCHMARK(BM_ChaseThroughComponents)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

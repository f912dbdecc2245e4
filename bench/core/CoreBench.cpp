// The runtime's own costs, each next to the raw work it wraps, in the same run:
// - a frame of 10,000 objects with one empty frame-step component each, against a plain
//   loop of 10,000 virtual calls;
// - loading a 2,000-object scene, against nlohmann-json parsing the same file alone;
// - resident memory with that scene, and its growth over 100 loads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace {

// The cheapest component to update: what a frame costs with 10,000 of these is almost all the
// engine's own work.
class Empty : public engine::Component {
public:
    int Ticks = 0;
    void Update() override { benchmark::DoNotOptimize(Ticks); }
    // Names the field for the loader, as the scenes written below set Ticks on each root.
    static void Describe(engine::TypeInfo<Empty>& t) { t.Field("Ticks", &Empty::Ticks); }
};

/// A content folder with one scene of `n` objects, each with a component and a child.
std::filesystem::path MakeContent(int n) {
    // The process id keeps parallel runs apart, and n keeps scenes of different sizes apart.
    // Callers remove the folder themselves.
    auto dir = std::filesystem::temp_directory_path() / ("chainbreak-bench-" + std::to_string(getpid()) + "-" + std::to_string(n));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Big"]})";
    nlohmann::json objects = nlohmann::json::array();
    // Each pass writes a root and its child, so n counts both: 2000 gives 1,000 roots, and only
    // the roots carry a component.
    for (int i = 0; i < n / 2; ++i)
        objects.push_back({{"name", "Thing " + std::to_string(i)}, {"tag", "Bricks"}, {"position", {i * 0.5, 0, 1}},
                           {"components", {{{"type", "Empty"}, {"Ticks", i}}}},
                           {"children", {{{"name", "Part"}, {"position", {0, 1, 0}}}}}});
    std::ofstream(dir / "scenes/Big.json") << nlohmann::json{{"objects", objects}}.dump(1);
    return dir;
}

// Registers the component type before any scene is loaded, since the scenes refer to it by the
// name "Empty". The project is moved into the world, which owns it from then on.
std::unique_ptr<engine::World> MakeWorld(const std::filesystem::path& dir) {
    engine::Types().Register<Empty>("Empty");
    engine::Project p;
    engine::Project::Load(dir, p);
    return std::make_unique<engine::World>(std::move(p));
}

void BM_FrameLoop_10kObjects(benchmark::State& state) {
    // The smallest scene, one root and its child; the 10,000 measured objects are added by code.
    auto dir = MakeContent(2);
    auto world = MakeWorld(dir);
    world->LoadSceneNow("Big");
    for (int i = 0; i < 10000; ++i) world->CreateObject("O").AddComponent<Empty>();
    // One frame runs untimed, so first-frame work on the new objects stays out of the figure.
    world->RunFrame(0.02, false);
    for (auto _ : state) world->RunFrame(1.0 / 60, false);
    world.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameLoop_10kObjects)->Unit(benchmark::kMicrosecond);

struct Base {
    // The items are deleted through Base pointers, which needs a virtual destructor.
    virtual ~Base() = default;
    virtual void Update() = 0;
};
struct Leaf final : Base {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(ticks); }
};

// The floor for the frame loop: separately allocated objects called through a base pointer, with
// no engine around them.
void BM_Raw_10kVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> items;
    for (int i = 0; i < 10000; ++i) items.push_back(std::make_unique<Leaf>());
    for (auto _ : state)
        for (auto& it : items) it->Update();
}
BENCHMARK(BM_Raw_10kVirtualCalls)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad_2000Objects(benchmark::State& state) {
    auto dir = MakeContent(2000);
    auto world = MakeWorld(dir);
    // One world takes every load, so from the second pass on the time includes dealing with the
    // scene already there.
    for (auto _ : state) {
        auto r = world->LoadSceneNow("Big");
        if (!r.ok()) state.SkipWithError(r.Format().c_str());
    }
    world.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SceneLoad_2000Objects)->Unit(benchmark::kMillisecond);

// Opening and reading the file are timed along with the parse, since a scene load has to do them
// too. The same n gives the same JSON as the load benchmark.
void BM_Raw_ParseSameFile(benchmark::State& state) {
    auto dir = MakeContent(2000);
    for (auto _ : state) {
        std::ifstream in(dir / "scenes/Big.json");
        std::stringstream s;
        s << in.rdbuf();
        benchmark::DoNotOptimize(nlohmann::json::parse(s.str()));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Raw_ParseSameFile)->Unit(benchmark::kMillisecond);

// The second number in statm is the resident size in pages: 25,600 pages of 4,096 bytes give 100
// MiB. If the file can't be read, the result is 0.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_Memory_100Loads(benchmark::State& state) {
    auto dir = MakeContent(2000);
    auto world = MakeWorld(dir);
    // The baseline is taken with the world built but no scene loaded, and includes what earlier
    // benchmarks in this process left resident.
    double before = ResidentMiB(), afterFirst = 0, afterFifth = 0, afterAll = 0;
    for (auto _ : state) {
        for (int i = 1; i <= 100; ++i) {
            world->LoadSceneNow("Big");
            // A frame after each load makes the samples cover objects that have run, not just been
            // created.
            world->RunFrame(1.0 / 60, false);
            if (i == 1) afterFirst = ResidentMiB();
            if (i == 5) afterFifth = ResidentMiB();
        }
        afterAll = ResidentMiB();
    }
    state.counters["rss_empty_MiB"] = before;
    state.counters["rss_loaded_MiB"] = afterFirst;
    state.counters["growth_5_to_100_MiB"] = afterAll - afterFifth;
    world.reset();
    std::filesystem::remove_all(dir);
}
// The body does the 100 loads itself; a second iteration would overwrite the first-load figure
// with one from a process already warmed up.
BENCHMARK(BM_Memory_100Loads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Frame time of the densest World 1 layout in full play (officers chasing, the ball
// swinging), drawn at 1080×1920 offscreen: the whole World::RunFrame of 0.02 s (one fixed
// step, the frame's logic, agents, the 3D picture and the screens) followed by glFinish, so
// the rasteriser's work is inside the frame. The GL renderer is the benchmark's label.
//
// Counters per frame: wall_ms; cpu_ms, the CPU time of every thread of the process (Mesa's
// llvmpipe rasterises on LP_NUM_THREADS threads, by default one per core); cores_busy =
// cpu / wall, how many cores the frame kept busy on average. The context records
// LP_NUM_THREADS and the machine's core count.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/game/ChasingLevel.h"
#include "engine/render/Display.h"
#include "engine/render/Screen.h"

namespace {

const bool kContext = [] {
    const char* lp = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", lp ? lp : "unset (one per core)");
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    return true;
}();

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_DensestLayoutFrame_1080x1920(benchmark::State& state) {
    engine::ScreenOptions screen;
    screen.display.headless = true;
    screen.display.width = 1080;
    screen.display.height = 1920;
    gamebench::ChasingLevel level(int(state.range(0)), &screen);
    for (int i = 0; i < 30; ++i) level.Frame(true);  // first frames build the GL objects
    glFinish();
    if (auto* d = level.host.screen().display()) state.SetLabel(d->GlDescription());
    double wall = 0, cpu = 0;
    long frames = 0;
    for (auto _ : state) {
        const double w0 = WallMs(), c0 = ProcessCpuMs();
        level.Frame(true);
        glFinish();
        wall += WallMs() - w0;
        cpu += ProcessCpuMs() - c0;
        ++frames;
    }
    state.counters["wall_ms"] = wall / double(frames);
    state.counters["cpu_ms"] = cpu / double(frames);
    state.counters["cores_busy"] = cpu / wall;
    state.counters["officers"] = level.officers;
}
BENCHMARK(BM_DensestLayoutFrame_1080x1920)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

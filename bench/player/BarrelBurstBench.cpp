// Five barrels burst within a second next to long brick walls in a real level (World 1 on
// the game's content, its first layout given five long walls with a barrel in front of
// each): the worst frame from the first burst until the debris has settled, against the
// median frame of the same level before any burst. One physics step per frame (frames of
// 0.02 s), through the automation driver in this process; arg 0 headless (simulation only),
// arg 1 with every frame drawn offscreen. The bursts go through Barrel.ShowTNT, the path the
// ball's contact takes; each blast shatters the wall beside it (about 73 bricks) and throws
// the barrel's 14 staves. Goal: worst ≤ 2 × median.
//
// Diagnostics: BENCH_TRACE=1 prints every frame after the first burst (burst call + frame,
// ms); BENCH_NO_STAVES=1 runs the same with barrels that have no staves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <time.h>
#include <unistd.h>

#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "level/MainGame.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kBarrels = 5;
constexpr int kLevelFrames = 150;   ///< 3 s of play before the bursts
constexpr int kBurstEvery = 10;     ///< frames: a burst every 0.2 s
constexpr int kAfterFrames = 200;   ///< 4 s after the first burst: flight, settling, sinking

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The game's content with five long walls and five barrels added to World 1's first layout.
fs::path PrepareContent() {
    const fs::path dir = fs::temp_directory_path() / ("chainbreak-barrelbench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(fs::path(CHAINBREAK_SOURCE_DIR) / "content", dir, fs::copy_options::recursive);
    const fs::path layout = dir / "templates" / "layouts" / "World 1 Layout 1.json";
    json l = json::parse(std::ifstream(layout));
    // The layout's own short wall and tower go, so the blasts break only the walls below
    // (the prison stays out of their reach).
    auto& kids = l["children"];
    for (auto it = kids.begin(); it != kids.end();)
        it = it->value("template", "") == "Wall Short" || it->value("template", "") == "Tower" ? kids.erase(it) : it + 1;
    // Long walls by the fences, each with a barrel 1.2 m in front of it, in burst order.
    struct Spot {
        float wx, wz, turn, bx, bz;
    };
    const Spot spots[kBarrels] = {{-4.2f, 1.5f, 0, -5.2f, 0.3f},   {4.2f, 1.5f, 0, 5.2f, 0.3f},
                                  {-6.9f, 7.5f, 90, -5.9f, 7.5f},  {-4.2f, 15, 0, -5.2f, 13.8f},
                                  {4.2f, 15, 0, 5.2f, 13.8f}};
    for (int i = 0; i < kBarrels; ++i) {
        const Spot& s = spots[i];
        kids.push_back({{"name", "Bench Wall " + std::to_string(i)}, {"template", "Wall Long"},
                        {"position", {s.wx, 0, s.wz}}, {"rotation", {0, s.turn, 0}}});
        kids.push_back({{"name", "Bench Barrel " + std::to_string(i)}, {"template", "Barrel"}, {"position", {s.bx, 0, s.bz}}});
    }
    std::ofstream(layout) << l.dump(1);
    if (std::getenv("BENCH_NO_STAVES")) {
        const fs::path b = dir / "templates" / "props" / "Barrel.json";
        json bt = json::parse(std::ifstream(b));
        bt["children"] = json::array();
        std::ofstream(b) << bt.dump(1);
    }
    return dir;
}

struct Run {
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;
    bool ok = true;
    std::string error;

    json Send(const json& cmd) {
        json r = driver->HandleLine(cmd.dump());
        if (!r.value("ok", false) && ok) {
            ok = false;
            error = cmd.dump() + " -> " + r.dump();
        }
        return r;
    }
    bool draw = false;
    /// One frame of 0.02 s and its milliseconds of processor time, so the machine's other
    /// work does not count: headless, this thread's; drawn into the offscreen picture, the
    /// whole process's (the software rasteriser works on threads of its own).
    double Frame() {
        const double a = Now();
        if (draw) host.world()->RunFrame(0.02, true);
        else Send({{"cmd", "step"}});
        return Now() - a;
    }
    double Now() const {
        timespec t{};
        clock_gettime(draw ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    int Count(const char* component) {
        return int(Send({{"cmd", "find"}, {"component", component}}).value("objects", json::array()).size());
    }
};

void BM_BarrelBurst_WorstFrameVsLevelMedian(benchmark::State& state) {
    const fs::path content = PrepareContent();
    level::MainGame::DevShortcuts = false;
    std::vector<double> medians, worsts, ratios;
    for (auto _ : state) {
        Run run;
        auto opened = run.host.Open(content.string(), "", true);
        if (!opened.ok) {
            state.SkipWithError(opened.error.c_str());
            break;
        }
        if (!run.host.Launch(0).ok()) {
            state.SkipWithError("launch failed");
            break;
        }
        run.driver = std::make_unique<app::Driver>(run.host, 0);
        run.draw = state.range(0) != 0;
        run.Send({{"cmd", "frame_dt"}, {"seconds", 0.02}});
        run.Send({{"cmd", "load"}, {"scene", "World 1"}});
        // A first picture opens the offscreen surface the drawn frames go to.
        if (run.draw) run.Send({{"cmd", "screenshot"}, {"file", (content / "first.png").string()}});
        // Play starts as the first touch of the stick starts it, without moving the player
        // (his ball must not reach a wall before the bursts).
        run.Send({{"cmd", "call"}, {"path", "MainGame"}, {"component", "MainGame"}, {"op", "PlayGame"}, {"args", json::array()}});
        std::vector<double> level;
        for (int i = 0; i < kLevelFrames; ++i) level.push_back(run.Frame());
        const int bodiesBefore = run.Count("Rigidbody");
        const int piecesBefore = run.Count("Bricks");
        double worst = 0;
        int peakPieces = 0;
        for (int f = 0; f < kAfterFrames; ++f) {
            double burstMs = 0;
            if (f % kBurstEvery == 0 && f / kBurstEvery < kBarrels) {
                const double a = run.Now();
                run.Send({{"cmd", "call"}, {"path", "Manage Level/Layout 1/Bench Barrel " + std::to_string(f / kBurstEvery)},
                          {"component", "Barrel"}, {"op", "ShowTNT"}, {"args", json::array()}});
                burstMs = run.Now() - a;
            }
            // The burst call itself is game work of that frame (it runs inside the contact
            // handling when the ball does it).
            const double frameMs = run.Frame();
            if (std::getenv("BENCH_TRACE")) std::fprintf(stderr, "frame %d burst %.3f step %.3f\n", f, burstMs, frameMs);
            worst = std::max(worst, frameMs + burstMs);
            if (f == kBurstEvery * kBarrels) peakPieces = run.Count("Bricks") + run.Count("TNTDebris");
        }
        const int bodiesAfter = run.Count("Rigidbody");
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        const double median = Median(level);
        medians.push_back(median);
        worsts.push_back(worst);
        ratios.push_back(worst / median);
        // The median over the iterations of each figure.
        state.counters["level_median_ms"] = Median(medians);
        state.counters["burst_worst_ms"] = Median(worsts);
        state.counters["ratio"] = Median(ratios);
        state.counters["debris_pieces"] = peakPieces;
        state.counters["bodies_before"] = bodiesBefore;
        if (piecesBefore > 0) state.SkipWithError("a wall was broken before the bursts");
        state.counters["bodies_4s_after"] = bodiesAfter;
        run.driver.reset();
        run.host.Close();
    }
    fs::remove_all(content);
}
// Arg 0: simulation only (headless frames); arg 1: every frame drawn offscreen at 1080 × 1920.
BENCHMARK(BM_BarrelBurst_WorstFrameVsLevelMedian)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

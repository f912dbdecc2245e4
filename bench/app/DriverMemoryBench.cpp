// Resident memory of the driver process with a 2,000-object scene loaded, and its growth
// over 100 loads of that scene (the goal: none after the first few).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/app/Subprocess.h"

namespace {

using nlohmann::json;

// The driver runs as a child process that takes its commands from standard input, so the figures
// are its own memory and leave out the benchmark's.
void BM_Driver_Memory_100Loads(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("chainbreak-membench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Empty", "Big"]})";
    std::ofstream(dir / "scenes/Empty.json") << R"({"objects": []})";
    json objects = json::array();
    // 1,000 roots with one child each make the 2,000 objects.
    for (int i = 0; i < 1000; ++i)
        objects.push_back({{"name", "Thing " + std::to_string(i)}, {"position", {i * 0.5, 0, 1}},
                           {"children", {{{"name", "Part"}, {"position", {0, 1, 0}}}}}});
    std::ofstream(dir / "scenes/Big.json") << json{{"objects", objects}}.dump();
    std::string script = "{\"cmd\":\"load\",\"scene\":\"Empty\"}\n{\"cmd\":\"memory\"}\n";
    // Each load is followed by a memory query, so reply 0 belongs to the empty scene and reply k
    // to the k-th load of Big.
    for (int i = 0; i < 100; ++i) script += "{\"cmd\":\"load\",\"scene\":\"Big\"}\n{\"cmd\":\"memory\"}\n";
    for (auto _ : state) {
        test::ProcessResult r = test::RunProcess({CHAINBREAK_EXE, "--drive", "-", "--content", dir.string()}, script);
        std::vector<json> mem;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, a line that is not JSON parses to a discarded value, which
            // contains no key and is passed over.
            json j = json::parse(line, nullptr, false);
            if (j.contains("rss_kib")) mem.push_back(j);
        }
        // One reply for Empty and 100 for Big make 101; the fixed indexes below rely on that
        // count.
        if (r.status != 0 || mem.size() != 101) {
            state.SkipWithError(("driver failed: " + r.err).c_str());
            break;
        }
        state.counters["empty_rss_MiB"] = mem[0]["rss_kib"].get<double>() / 1024;
        state.counters["loaded_rss_MiB"] = mem[1]["rss_kib"].get<double>() / 1024;
        state.counters["peak_MiB"] = mem[100]["peak_kib"].get<double>() / 1024;
        // Counting starts at the fifth load, so the warm-up of the first loads is not taken for
        // growth.
        state.counters["growth_5_to_100_KiB"] = mem[100]["rss_kib"].get<double>() - mem[5]["rss_kib"].get<double>();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Driver_Memory_100Loads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Preferences write-through: one frame that changes 10 keys and commits, through the store
// and as raw SQLite (the same 10 upserts with prepared statements in one transaction, on the
// same kind of file: WAL, synchronous=NORMAL), in one run. The 200-key table matches the
// game's key count in scale. 10,000 frames back to back per variant (about 40 MiB of log).
//
// Every frame is timed on its own (manual time): besides the mean, the counters give the
// median, the 99th percentile and the worst frame (a checkpoint inside a commit shows there,
// not in the mean).
//   StoreFrame/log_limit_pages:16384  the store as the game uses it (between two scene loads:
//                                     no checkpoint in the run)
//   StoreFrame/log_limit_pages:1000   the safety valve firing every 1000 pages, to show
//                                     what it costs when it does
//   RawFrame/autocheckpoint:0     raw SQLite with wal_autocheckpoint=0 (the fair ratio)
//   RawFrame/autocheckpoint:1000  raw SQLite as it comes (automatic checkpoint in commits)
// On a shared machine the worst frames drift with its load; for figures to record, run
//   prefs_bench --benchmark_filter=Frame --benchmark_repetitions=5
//               --benchmark_enable_random_interleaving=true
// and take the medians.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/prefs/PreferencesStore.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 200;
constexpr int kChangedPerFrame = 10;
constexpr int kFrames = 10000;
std::vector<std::string> MakeKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("progress key " + std::to_string(i));
    return keys;
}

std::string TempPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prefs-bench-XXXXXX.sqlite3";
    int fd = ::mkstemps(pattern.data(), 8);
    if (fd >= 0) ::close(fd);
    return pattern;
}

void RemoveStore(const std::string& path) {
    for (const char* s : {"", "-wal", "-shm"}) ::unlink((path + s).c_str());
}

/// Per-frame times in microseconds, reported as counters.
struct FrameTimes {
    std::vector<double> us;
    FrameTimes() { us.reserve(kFrames); }
    void Add(benchmark::State& state, Clock::duration d) {
        const double seconds = std::chrono::duration<double>(d).count();
        state.SetIterationTime(seconds);
        us.push_back(seconds * 1e6);
    }
    void Report(benchmark::State& state) {
        if (us.empty()) return;
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        state.counters["mean_us"] = std::accumulate(sorted.begin(), sorted.end(), 0.0) / sorted.size();
        state.counters["p50_us"] = sorted[sorted.size() / 2];
        state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
        state.counters["worst_us"] = sorted.back();
        state.counters["over_1ms"] = static_cast<double>(
            sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 1000.0));
    }
};

void StoreFrame(benchmark::State& state) {
    const auto keys = MakeKeys();
    const std::string path = TempPath();
    engine::PreferencesStore::Options options;
    options.logLimitPages = static_cast<int>(state.range(0));
    engine::PreferencesStore store;
    if (store.Open(path, options).status == engine::PreferencesStore::OpenResult::Failed) {
        state.SkipWithError("cannot open the store");
        return;
    }
    for (int i = 0; i < kKeys; ++i) store.SetInt(keys[i], 0);
    store.Commit();
    store.Checkpoint();

    FrameTimes times;
    int frame = 0;
    bool ok = true;
    for (auto _ : state) {
        ++frame;
        const auto t0 = Clock::now();
        for (int j = 0; j < kChangedPerFrame; ++j) store.SetInt(keys[(frame * kChangedPerFrame + j) % kKeys], frame);
        ok &= store.Commit();
        times.Add(state, Clock::now() - t0);
    }
    if (!ok) state.SkipWithError("a commit failed");
    times.Report(state);
    state.counters["valve_checkpoints"] = static_cast<double>(store.GetStats().logLimitCheckpoints);
    store.Close();
    RemoveStore(path);
}
BENCHMARK(StoreFrame)
    ->ArgName("log_limit_pages")
    ->Arg(engine::PreferencesStore::Options{}.logLimitPages)->Arg(1000)
    ->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct RawStore {
    sqlite3* db = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *upsert = nullptr;
    bool Open(const std::string& path, int autocheckpoint) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return false;
        const std::string setup =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=" +
            std::to_string(autocheckpoint) +
            "; CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value INTEGER NOT NULL)"
            " WITHOUT ROWID";
        return sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) "
                                  "DO UPDATE SET kind = excluded.kind, value = excluded.value",
                                  -1, &upsert, nullptr) == SQLITE_OK;
    }
    static bool Step(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    bool Upsert(const std::string& key, int value) {
        sqlite3_bind_blob(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, 0);
        sqlite3_bind_int(upsert, 3, value);
        return Step(upsert);
    }
    ~RawStore() {
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
        sqlite3_finalize(upsert);
        sqlite3_close_v2(db);
    }
};

void RawFrame(benchmark::State& state) {
    const auto keys = MakeKeys();
    const std::string path = TempPath();
    bool ok = true;
    {
        RawStore raw;
        if (!raw.Open(path, static_cast<int>(state.range(0)))) {
            state.SkipWithError("cannot open raw SQLite");
            return;
        }
        ok &= RawStore::Step(raw.begin);
        for (int i = 0; i < kKeys; ++i) ok &= raw.Upsert(keys[i], 0);
        ok &= RawStore::Step(raw.commit);
        sqlite3_wal_checkpoint_v2(raw.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);

        FrameTimes times;
        int frame = 0;
        for (auto _ : state) {
            ++frame;
            const auto t0 = Clock::now();
            ok &= RawStore::Step(raw.begin);
            for (int j = 0; j < kChangedPerFrame; ++j) ok &= raw.Upsert(keys[(frame * kChangedPerFrame + j) % kKeys], frame);
            ok &= RawStore::Step(raw.commit);
            times.Add(state, Clock::now() - t0);
            }
        times.Report(state);
    }
    if (!ok) state.SkipWithError("a raw statement failed");
    RemoveStore(path);
}
BENCHMARK(RawFrame)
    ->ArgName("autocheckpoint")->Arg(0)->Arg(1000)
    ->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// The frame loop's commit on the many frames that change nothing.
void StoreCommitNothingChanged(benchmark::State& state) {
    const std::string path = TempPath();
    engine::PreferencesStore store;
    store.Open(path);
    store.SetInt("a key", 1);
    store.Commit();
    for (auto _ : state) benchmark::DoNotOptimize(store.Commit());
    store.Close();
    RemoveStore(path);
}
BENCHMARK(StoreCommitNothingChanged);

/// A read: a map lookup, never SQLite.
void StoreGetInt(benchmark::State& state) {
    const auto keys = MakeKeys();
    const std::string path = TempPath();
    engine::PreferencesStore store;
    store.Open(path);
    for (int i = 0; i < kKeys; ++i) store.SetInt(keys[i], i);
    store.Commit();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(keys[i++ % kKeys]));
    store.Close();
    RemoveStore(path);
}
BENCHMARK(StoreGetInt);

/// Opening a 200-key store: integrity check, loading every value and starting the log
/// (once per launch).
void StoreOpen(benchmark::State& state) {
    const auto keys = MakeKeys();
    const std::string path = TempPath();
    {
        engine::PreferencesStore store;
        store.Open(path);
        for (int i = 0; i < kKeys; ++i) store.SetInt(keys[i], i);
    }
    for (auto _ : state) {
        engine::PreferencesStore store;
        benchmark::DoNotOptimize(store.Open(path));
        state.PauseTiming();
        store.Close();
        state.ResumeTiming();
    }
    RemoveStore(path);
}
BENCHMARK(StoreOpen)->Unit(benchmark::kMicrosecond);

/// Checkpoint() at a scene load after 1000 frames of 10 changed keys (off the frame path).
void StoreCheckpointAfter1000Frames(benchmark::State& state) {
    const auto keys = MakeKeys();
    const std::string path = TempPath();
    engine::PreferencesStore::Options options;
    options.logLimitPages = 0;
    engine::PreferencesStore store;
    store.Open(path, options);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int f = 0; f < 1000; ++f, ++frame) {
            for (int j = 0; j < kChangedPerFrame; ++j) store.SetInt(keys[(frame * kChangedPerFrame + j) % kKeys], frame);
            store.Commit();
        }
        state.ResumeTiming();
        store.Checkpoint();
    }
    store.Close();
    RemoveStore(path);
}
BENCHMARK(StoreCheckpointAfter1000Frames)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

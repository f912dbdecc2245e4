// A writer process killed with SIGKILL at random moments: the store always opens as it is
// (never as corrupt) and holds exactly one whole frame, the last one committed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "engine/prefs/PreferencesStore.h"
#include "tests/prefs/PrefsTestUtil.h"

extern char** environ;

namespace {

using engine::PreferencesStore;
using Status = PreferencesStore::OpenResult::Status;

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    EXPECT_EQ(rc, 0) << "posix_spawn " << args[0] << ": " << std::strerror(rc);
    return rc == 0 ? pid : -1;
}

TEST(PrefsCrash, SigkillAtAnyMomentLosesAtMostTheCurrentFrame) {
    prefs_test::TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    std::mt19937 rng(20261223);
    int previous = 0;
    for (int round = 0; round < 12; ++round) {
        // The first rounds die while the store is being created or opened; the others in the
        // middle of frames and of checkpoints (every 37 frames, or when the log reaches 40
        // pages, or never).
        std::uniform_int_distribution<int> delayUs(round < 2 ? 0 : 5000, round < 2 ? 3000 : 250000);
        const int delay = delayUs(rng);
        const std::string checkpointEvery = round % 3 == 0 ? "0" : "37";
        const std::string logLimitPages = round % 2 == 0 ? "40" : "0";
        pid_t pid = Spawn({PREFS_WRITER, path, checkpointEvery, logLimitPages, "20"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the writer ended by itself, status " << status;

        PreferencesStore store;
        auto r = store.Open(path);
        ASSERT_EQ(r.status, Status::Opened) << "round " << round << ": " << r.message;
        const int frame = store.GetInt("frame");
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(store.GetInt("k" + std::to_string(k)), frame) << "round " << round << " key k" << k;
        ASSERT_EQ(store.GetFloat("frame as float"), static_cast<float>(frame)) << "round " << round;
        // The writer resumed from the stored frame, so progress never goes back.
        EXPECT_GE(frame, previous) << "round " << round;
        previous = frame;
        store.Close();
    }
    EXPECT_GT(previous, 0) << "the writer never finished a frame";
    EXPECT_TRUE(dir.Matching("prefs.sqlite3.corrupt-").empty());
}

}  // namespace

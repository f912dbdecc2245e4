// A process for the crash test to kill: it opens a store and runs frames until it is killed.
// In frame n it sets the keys "k0".."k19" to n and "frame" to n, then commits, as the frame
// loop does. It resumes from the stored "frame".
//
// usage: prefs_writer PATH [CHECKPOINT_EVERY [LOG_LIMIT_PAGES [MAX_SECONDS]]]
//   CHECKPOINT_EVERY  call Checkpoint() every N frames (a scene load), 0 never (default 50)
//   LOG_LIMIT_PAGES   Options::logLimitPages, 0 none (default 16384)
//   MAX_SECONDS       exit by itself after this long, should nobody kill it (default 20)
// Exit status: 0 after MAX_SECONDS, 1 when the store did not open as Opened, 3 on a bad
// value found at start.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/prefs/PreferencesStore.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: prefs_writer PATH [CHECKPOINT_EVERY [LOG_LIMIT_PAGES [MAX_SECONDS]]]\n");
        return 2;
    }
    const int checkpointEvery = argc > 2 ? std::atoi(argv[2]) : 50;
    engine::PreferencesStore::Options options;
    options.logLimitPages = argc > 3 ? std::atoi(argv[3]) : 16384;
    const double maxSeconds = argc > 4 ? std::atof(argv[4]) : 20.0;

    engine::PreferencesStore store;
    auto r = store.Open(argv[1], options);
    if (r.status != engine::PreferencesStore::OpenResult::Opened) {
        std::fprintf(stderr, "prefs_writer: %s\n", r.message.c_str());
        return 1;
    }
    int frame = store.GetInt("frame");
    for (int k = 0; k < 20; ++k) {
        if (store.GetInt("k" + std::to_string(k)) != frame) {
            std::fprintf(stderr, "prefs_writer: k%d != frame %d at start\n", k, frame);
            return 3;
        }
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (std::chrono::steady_clock::now() < end) {
        ++frame;
        for (int k = 0; k < 20; ++k) store.SetInt("k" + std::to_string(k), frame);
        store.SetInt("frame", frame);
        store.SetFloat("frame as float", static_cast<float>(frame));
        store.Commit();
        if (checkpointEvery > 0 && frame % checkpointEvery == 0) store.Checkpoint();
    }
    store.Close();
    return 0;
}

// audio_render_sounds CONTENT_DIR OUT_DIR: writes every clip of the content as a WAV file
// and prints its length, peak and loudness, for a person to listen to and compare.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/audio/ClipBank.h"
#include "engine/audio/Wav.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: audio_render_sounds CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    engine::ClipBank bank(argv[1], 44100);
    engine::LoadResult problems = bank.LoadAll();
    for (const auto& e : problems.errors) std::fprintf(stderr, "%s\n", e.Format().c_str());
    std::printf("%-18s %8s %8s %9s\n", "clip", "seconds", "peak", "rms dBFS");
    for (const std::string& name : bank.Names()) {
        engine::LoadResult r;
        const engine::Clip* c = bank.Get(name, r);
        if (!c) continue;
        double peak = 0, sum = 0;
        for (float s : c->samples) {
            peak = std::max(peak, double(std::abs(s)));
            sum += double(s) * s;
        }
        double rms = std::sqrt(sum / double(c->samples.size()));
        std::printf("%-18s %8.3f %8.4f %9.1f\n", name.c_str(), c->duration(), peak, 20 * std::log10(rms));
        engine::WriteWav(std::filesystem::path(argv[2]) / (name + ".wav"), c->samples, c->sampleRate);
    }
    return problems.ok() ? 0 : 1;
}

// Sound, each figure beside the raw library (or plain code) doing the same work in one run:
//   Synthesize/content      every clip of content/sounds/ made from its recipe (start-up cost)
//   RawSine/content         std::sin for the same number of samples: the floor for any synth
//   OneShotAndStop          AudioSource::PlayOneShot then Stop (the game's account, channel
//                           choice, volume, the mixer)
//   RawPlayAndHalt          Mix_PlayChannel then Mix_HaltChannel on the same chunk
//   Frame/32                the audio stage of one frame with 32 sounds playing (ageing,
//                           volume and mute of each)
//   RawFrame/32             32 × Mix_Playing + Mix_Volume, what a hand-written loop would poll
// The device is SDL's dummy driver: mixing runs on its thread as on a real device.
#include <SDL.h>
#include <SDL_mixer.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

#include <benchmark/benchmark.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace {

namespace fs = std::filesystem;

fs::path ContentDir() {
    const char* env = std::getenv("CHAINBREAK_CONTENT");
    return env && *env ? fs::path(env) : fs::path(CHAINBREAK_SOURCE_CONTENT);
}

std::size_t ContentSamples() {
    engine::ClipBank bank(ContentDir(), 44100);
    std::size_t n = 0;
    for (const auto& name : bank.Names()) {
        engine::LoadResult r;
        if (const engine::Clip* c = bank.Get(name, r)) n += c->samples.size();
    }
    return n;
}

void Synthesize(benchmark::State& state) {
    for (auto _ : state) {
        engine::ClipBank bank(ContentDir(), 44100);
        auto r = bank.LoadAll();
        benchmark::DoNotOptimize(r);
    }
    state.counters["samples"] = double(ContentSamples());
}
BENCHMARK(Synthesize)->Name("Synthesize/content")->Unit(benchmark::kMillisecond);

void RawSine(benchmark::State& state) {
    const std::size_t n = ContentSamples();
    std::vector<float> out(n);
    for (auto _ : state) {
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = float(std::sin(2 * std::numbers::pi * phase));
            phase += 440.0 / 44100.0;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples"] = double(n);
}
BENCHMARK(RawSine)->Name("RawSine/content")->Unit(benchmark::kMillisecond);

/// A world with `sources` objects, each with an AudioSource, and audio on the dummy driver.
struct AudioWorld {
    fs::path dir;
    std::unique_ptr<engine::World> world;
    std::vector<engine::AudioSource*> sources;
    engine::AudioSystem* audio = nullptr;

    explicit AudioWorld(int count) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char tmpl[] = "/tmp/chainbreak-audio-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "sounds");
        std::ofstream(dir / "sounds" / "tone.json")
            << R"({"duration": 1, "volume": 0.5, "loop": true, "layers": [{"wave": "sine", "frequency": 440}]})";
        std::ofstream(dir / "project.json") << R"({"scenes": []})";
        engine::Types().Register<engine::AudioSource>("AudioSource");
        engine::Project p;
        (void)engine::Project::Load(dir, p);
        world = std::make_unique<engine::World>(std::move(p));
        audio = &engine::InstallAudio(*world, {.contentDir = dir, .headless = true});
        for (int i = 0; i < count; ++i) {
            auto* s = world->CreateObject("Source " + std::to_string(i)).AddComponent<engine::AudioSource>();
            s->clip = engine::ClipRef{"tone"};
            s->loop = true;
            sources.push_back(s);
        }
    }
    ~AudioWorld() {
        world.reset();
        fs::remove_all(dir);
    }
};

void OneShotAndStop(benchmark::State& state) {
    AudioWorld w(1);
    engine::AudioSource& s = *w.sources[0];
    const engine::ClipRef tone{"tone"};
    for (auto _ : state) {
        s.PlayOneShot(tone);
        s.Stop();
    }
}
BENCHMARK(OneShotAndStop)->Unit(benchmark::kMicrosecond);

void RawPlayAndHalt(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 256);
    std::vector<Sint16> pcm(44100 * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = Sint16(16000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), Uint32(pcm.size() * 2));
    for (auto _ : state) {
        int c = Mix_PlayChannel(-1, chunk, 0);
        Mix_HaltChannel(c);
    }
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(RawPlayAndHalt)->Unit(benchmark::kMicrosecond);

void Frame(benchmark::State& state) {
    AudioWorld w(int(state.range(0)));
    for (auto* s : w.sources) s->Play();
    int i = 0;
    for (auto _ : state) {
        w.sources[std::size_t(i) % w.sources.size()]->volume = (i & 1) ? 0.5f : 1.0f;  // one change a frame
        w.audio->PumpServices(*w.world);
        ++i;
    }
}
BENCHMARK(Frame)->Arg(32)->Unit(benchmark::kMicrosecond);

void RawFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 256);
    const int n = int(state.range(0));
    Mix_AllocateChannels(n);
    std::vector<Sint16> pcm(44100 * 2, 1000);
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), Uint32(pcm.size() * 2));
    for (int c = 0; c < n; ++c) Mix_PlayChannel(c, chunk, -1);
    int i = 0;
    for (auto _ : state) {
        for (int c = 0; c < n; ++c) {
            benchmark::DoNotOptimize(Mix_Playing(c));
            if (c == i % n) Mix_Volume(c, (i & 1) ? 64 : 128);
        }
        ++i;
    }
    Mix_HaltChannel(-1);
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(RawFrame)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

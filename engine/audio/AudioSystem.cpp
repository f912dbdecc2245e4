#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <set>
#include <spdlog/spdlog.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Wav.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

constexpr int kMaxChannels = 256;
/// Sounds the game may have going at once; beyond this a new one is refused (and logged),
/// so a runaway loop of one-shots cannot grow without bound.
constexpr std::size_t kMaxVoices = 512;
/// Heard sounds kept for TakePlayed. A game that nobody asks keeps only the latest, so
/// hours of footsteps cannot pile up.
constexpr std::size_t kMaxPlayed = 10000;
/// Pitches are rounded to this step (1/100: about a sixth of a semitone) before a copy of
/// the clip is made at that pitch, and a clip keeps at most kMaxPitchCopies such copies
/// beyond its own: the idle ones are freed when more are needed (random pitch per step).
constexpr int kPitchSteps = 100;
constexpr std::size_t kMaxPitchCopies = 16;
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;
/// Seconds: frame times are floats, so five frames of 0.02 s fall a few nanoseconds short
/// of 0.1 s; a sound that close to its end is over.
constexpr double kEndSlack = 1e-6;

/// [0, 1]; anything not a number (a bad `set` from outside) is silence.
float Level01(float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; }

/// `samples` played `pitch` times as fast (linear interpolation); a looping clip wraps.
std::vector<float> Resample(const std::vector<float>& samples, double pitch, bool wrap) {
    const std::size_t n = samples.size();
    const std::size_t m = std::max<std::size_t>(1, std::size_t(std::ceil(double(n) / pitch)));
    std::vector<float> out(m);
    for (std::size_t i = 0; i < m; ++i) {
        double x = double(i) * pitch;
        std::size_t k = std::min(std::size_t(x), n - 1);
        double f = x - double(k);
        float a = samples[k];
        float b = k + 1 < n ? samples[k + 1] : (wrap ? samples[0] : 0.0f);
        out[i] = float(a + (b - a) * f);
    }
    return out;
}

}  // namespace

struct AudioSystem::Impl {
    World& world;
    AudioOptions options;
    ClipBank clips;
    std::string driver;
    bool sdlAudio = false;  ///< our reference on SDL's audio subsystem
    bool open = false;      ///< the mixer has a device
    DeviceFormat format;

    /// A sound the game considers playing.
    struct Voice {
        std::uint64_t serial = 0;
        Handle owner;           ///< the AudioSource
        std::string clip;
        float volumeScale = 1;  ///< one-shot scale, [0, 1]
        bool loop = false;
        bool oneShot = false;
        double remaining = 0;   ///< seconds of playback left, by real frame time; infinite when looping
        bool heard = false;     ///< reported in `played`
        bool paused = false;    ///< by its source
        int channel = -1;       ///< mixer channel; -1 when nothing is mixed for it
        int mixerVolume = -1;   ///< 0-128, last given to the mixer
    };
    std::vector<Voice> voices;  ///< in start order
    /// Per mixer channel, the sound last started on it. A channel may still be mixing the
    /// end of a sound the game already counts as over (the device runs a buffer behind).
    struct ChannelUse {
        std::uint64_t serial = 0;
        Handle owner;
    };
    std::vector<ChannelUse> channels;
    /// Mixer copies of the clips, per clip and pitch (in 1/kPitchSteps).
    struct Variant {
        Mix_Chunk* chunk = nullptr;
        double seconds = 0;
    };
    std::map<std::pair<std::string, int>, Variant> variants;
    std::set<std::string> reported;  ///< clips whose problems were already reported
    std::vector<PlayedSound> played;
    std::uint64_t nextSerial = 1;
    bool enginePaused = false;
    bool warnedFull = false;

    Impl(World& w, AudioOptions o) : world(w), options(std::move(o)), clips(options.contentDir, options.sampleRate) {}

    // ---- the device ----

    bool TryOpen(const char* forcedDriver) {
        // The hint outranks SDL_AUDIODRIVER only while we force a driver; it is reset at
        // once so that a later open chooses afresh.
        if (forcedDriver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forcedDriver, SDL_HINT_OVERRIDE);
        bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (forcedDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) return false;
        const char* name = SDL_GetCurrentAudioDriver();
        driver = name ? name : "";
        // The dummy driver's thread sleeps a buffer at a time and closing waits for it: a
        // short buffer keeps relaunches quick, and nobody hears its latency.
        const int frames = driver == "dummy" ? std::min(256, options.bufferFrames) : options.bufferFrames;
        if (Mix_OpenAudio(options.sampleRate, AUDIO_S16SYS, 2, frames) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            driver.clear();
            return false;
        }
        sdlAudio = open = true;
        int rate = 0, count = 0;
        Uint16 fmt = 0;
        Mix_QuerySpec(&rate, &fmt, &count);
        format = {rate, count, int(SDL_AUDIO_BITSIZE(fmt)), SDL_AUDIO_ISFLOAT(fmt) != 0};
        channels.assign(std::size_t(std::clamp(options.channels, 1, kMaxChannels)), {});
        Mix_AllocateChannels(int(channels.size()));
        return true;
    }

    void OpenDevice() {
        const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
        const bool userChose = chosen && *chosen;
        const bool dummyFirst = options.headless && !userChose;
        if (TryOpen(dummyFirst ? "dummy" : nullptr)) {
            spdlog::debug("audio: {} driver, {} Hz, {} channels", driver, format.sampleRate, format.channels);
            return;
        }
        std::string why = SDL_GetError();
        if (!dummyFirst && TryOpen("dummy")) {
            spdlog::warn("audio: no sound device ({}); playing silently through the dummy driver", why);
            return;
        }
        spdlog::error("audio: no sound device and no dummy driver ({}); sounds are not mixed", SDL_GetError());
    }

    void CloseDevice() {
        if (open) {
            Mix_HaltChannel(-1);
            for (auto& [key, v] : variants)
                if (v.chunk) Mix_FreeChunk(v.chunk);
            variants.clear();
            Mix_CloseAudio();
            open = false;
        }
        if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio = false;
    }

    // ---- clips ----

    void Report(const std::string& where, const std::string& clip, const LoadResult& errors) {
        if (!reported.insert(clip).second) return;
        std::vector<std::string> lines;
        if (errors.ok()) lines.push_back(fmt::format("{}: AudioSource.clip: unknown clip \"{}\" (no file sounds/{}.json)", where, clip, clip));
        for (const auto& e : errors.errors) lines.push_back(e.Format());
        for (auto& line : lines) {
            spdlog::error("{}", line);
            world.errors().push_back(std::move(line));
        }
    }

    /// Frees the copies of `clip` at other pitches that no channel is playing.
    void FreeIdlePitchCopies(const std::string& clip) {
        for (auto it = variants.lower_bound({clip, 0}); it != variants.end() && it->first.first == clip;) {
            bool busy = false;
            if (it->second.chunk)
                for (std::size_t c = 0; c < channels.size() && !busy; ++c)
                    busy = Mix_Playing(int(c)) && Mix_GetChunk(int(c)) == it->second.chunk;
            if (it->first.second == kPitchSteps || busy) {
                ++it;
                continue;
            }
            if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
            it = variants.erase(it);
        }
    }

    /// The clip at this pitch (in 1/kPitchSteps) as the mixer holds it, made on first use.
    const Variant& VariantOf(const Clip& clip, int pitchSteps) {
        auto key = std::make_pair(clip.name, pitchSteps);
        if (auto it = variants.find(key); it != variants.end()) return it->second;
        Variant v;
        const std::vector<float>* samples = &clip.samples;
        std::vector<float> stretched;
        if (pitchSteps != kPitchSteps) {
            std::size_t copies = 0;
            for (auto it = variants.lower_bound({clip.name, 0}); it != variants.end() && it->first.first == clip.name; ++it) ++copies;
            if (copies > kMaxPitchCopies) FreeIdlePitchCopies(clip.name);
            stretched = Resample(clip.samples, double(pitchSteps) / kPitchSteps, clip.loop);
            samples = &stretched;
        }
        v.seconds = double(samples->size()) / clip.sampleRate;
        if (open) {
            std::vector<std::uint8_t> wav = EncodeWav(*samples, clip.sampleRate);
            // The mixer converts the file to the device's format and keeps its own copy.
            v.chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
            if (!v.chunk) spdlog::error("audio: clip \"{}\": the mixer refused it ({})", clip.name, Mix_GetError());
        }
        return variants.emplace(key, v).first->second;
    }

    // ---- voices ----

    AudioSource* SourceOf(const Voice& v) const { return dynamic_cast<AudioSource*>(world.ResolveComponent(v.owner)); }

    static float Loudness(const AudioSource& s, const Voice& v) { return s.mute ? 0.0f : Level01(s.volume) * v.volumeScale; }

    void ApplyVolume(Voice& v, const AudioSource& s) {
        const float loud = Loudness(s, v);
        const int mixer = int(std::lround(loud * MIX_MAX_VOLUME));
        if (v.channel >= 0 && mixer != v.mixerVolume && OwnsChannel(v)) Mix_Volume(v.channel, mixer);
        v.mixerVolume = mixer;
        if (!v.heard && loud > 0 && !v.paused) {
            v.heard = true;
            if (played.size() >= kMaxPlayed) played.erase(played.begin(), played.begin() + kMaxPlayed / 10);
            played.push_back({v.clip, world.PathOf(s.gameObject())});
        }
    }

    bool OwnsChannel(const Voice& v) const { return v.channel >= 0 && channels[std::size_t(v.channel)].serial == v.serial; }

    void Halt(Voice& v) {
        if (open && OwnsChannel(v)) {
            Mix_HaltChannel(v.channel);
            channels[std::size_t(v.channel)] = {};
        }
        v.channel = -1;
    }

    bool PausedBySource(int channel) const {
        for (const Voice& v : voices)
            if (v.channel == channel && v.paused && OwnsChannel(v)) return true;
        return false;
    }

    /// A mixer channel with nothing on it; -1 when all 256 are in use by sounds the game still counts.
    int FreeChannel() {
        for (std::size_t c = 0; c < channels.size(); ++c)
            if (!Mix_Playing(int(c))) return int(c);
        if (int(channels.size()) < kMaxChannels) {
            std::size_t first = channels.size();
            channels.resize(std::min<std::size_t>(kMaxChannels, channels.size() * 2));
            Mix_AllocateChannels(int(channels.size()));
            return int(first);
        }
        // Every channel is busy: take one that only finishes a sound already over.
        for (std::size_t c = 0; c < channels.size(); ++c) {
            bool counted = std::any_of(voices.begin(), voices.end(), [&](const Voice& v) { return v.serial == channels[c].serial; });
            if (!counted) {
                Mix_HaltChannel(int(c));
                return int(c);
            }
        }
        return -1;
    }

    void Mix(Voice& v, const Variant& variant, const AudioSource& s) {
        if (!open || !variant.chunk) return;
        int c = FreeChannel();
        if (c < 0) return;  // the game still counts the sound; it is just not heard
        const int mixer = int(std::lround(Loudness(s, v) * MIX_MAX_VOLUME));
        // Started at volume 0 while the engine is paused, so that nothing is heard before
        // the channel's pause takes hold.
        Mix_Volume(c, enginePaused ? 0 : mixer);
        if (Mix_PlayChannel(c, variant.chunk, v.loop ? -1 : 0) != c) {
            spdlog::debug("audio: clip \"{}\" could not start ({})", v.clip, Mix_GetError());
            return;
        }
        if (enginePaused) {
            Mix_Pause(c);
            Mix_Volume(c, mixer);
        }
        v.channel = c;
        v.mixerVolume = mixer;
        channels[std::size_t(c)] = {v.serial, v.owner};
    }
};

AudioSystem::AudioSystem(World& world, AudioOptions options) : impl_(std::make_unique<Impl>(world, std::move(options))) {
    impl_->OpenDevice();
    // Every clip is made now, so broken recipes show at launch and nothing is synthesised mid-game.
    LoadResult r = impl_->clips.LoadAll();
    for (const auto& e : r.errors) {
        spdlog::error("{}", e.Format());
        world.errors().push_back(e.Format());
    }
    for (const std::string& name : impl_->clips.Names()) {
        LoadResult ignored;
        if (const Clip* c = impl_->clips.Get(name, ignored)) impl_->VariantOf(*c, kPitchSteps);
        else impl_->reported.insert(name);
    }
}

AudioSystem::~AudioSystem() { impl_->CloseDevice(); }

const std::string& AudioSystem::driver() const { return impl_->driver; }
AudioSystem::DeviceFormat AudioSystem::deviceFormat() const { return impl_->format; }
ClipBank& AudioSystem::clips() { return impl_->clips; }
int AudioSystem::voiceCount() const { return int(impl_->voices.size()); }

std::vector<PlayedSound> AudioSystem::TakePlayed() {
    std::vector<PlayedSound> out;
    out.swap(impl_->played);
    return out;
}

bool AudioSystem::Start(AudioSource& source, const ClipRef& clip, float volumeScale, bool loop, bool oneShot) {
    Impl& m = *impl_;
    LoadResult errors;
    const Clip* c = m.clips.Get(clip.name, errors);
    if (!c) {
        m.Report(m.world.PathOf(source.gameObject()), clip.name, errors);
        return false;
    }
    if (!oneShot) Stop(source, true);
    if (m.voices.size() >= kMaxVoices) {
        if (!m.warnedFull) spdlog::warn("audio: {} sounds at once; \"{}\" and later ones are dropped", kMaxVoices, clip.name);
        m.warnedFull = true;
        return false;
    }
    float pitch = std::isfinite(source.pitch) ? std::clamp(source.pitch, kMinPitch, kMaxPitch) : 1.0f;
    const Impl::Variant& variant = m.VariantOf(*c, int(std::lround(pitch * kPitchSteps)));
    Impl::Voice v;
    v.serial = m.nextSerial++;
    v.owner = source.handle();
    v.clip = clip.name;
    v.volumeScale = Level01(volumeScale);
    v.loop = loop;
    v.oneShot = oneShot;
    v.remaining = loop ? std::numeric_limits<double>::infinity() : variant.seconds;
    m.Mix(v, variant, source);
    m.voices.push_back(std::move(v));
    m.ApplyVolume(m.voices.back(), source);
    return true;
}

void AudioSystem::Stop(const AudioSource& source, bool mainOnly) {
    Impl& m = *impl_;
    const Handle h = source.handle();
    std::erase_if(m.voices, [&](Impl::Voice& v) {
        if (v.owner != h || (mainOnly && v.oneShot)) return false;
        m.Halt(v);
        return true;
    });
    if (mainOnly || !m.open) return;
    // Tails of sounds that are over for the game but still in the device's buffer.
    for (std::size_t c = 0; c < m.channels.size(); ++c)
        if (m.channels[c].owner == h) {
            Mix_HaltChannel(int(c));
            m.channels[c] = {};
        }
}

void AudioSystem::SetPaused(const AudioSource& source, bool paused) {
    Impl& m = *impl_;
    for (Impl::Voice& v : m.voices) {
        if (v.owner != source.handle() || v.paused == paused) continue;
        v.paused = paused;
        if (m.open && m.OwnsChannel(v)) {
            if (paused) Mix_Pause(v.channel);
            else if (!m.enginePaused) Mix_Resume(v.channel);
        }
        if (!paused) m.ApplyVolume(v, source);
    }
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    return std::any_of(impl_->voices.begin(), impl_->voices.end(),
                       [&](const Impl::Voice& v) { return v.owner == source.handle() && !v.paused; });
}

void AudioSystem::PumpServices(World& world) {
    Impl& m = *impl_;
    const FrameTime& t = world.time();
    if (t.paused != m.enginePaused) {
        m.enginePaused = t.paused;
        if (m.open) {
            if (t.paused) {
                Mix_Pause(-1);
            } else {
                for (std::size_t c = 0; c < m.channels.size(); ++c)
                    if (!m.PausedBySource(int(c))) Mix_Resume(int(c));
            }
        }
    }
    // Sounds age by real frame time, not game time: the time scale does not slow them down,
    // and while the engine is paused they wait.
    if (!t.paused) {
        const double dt = t.unscaledDeltaTime;
        for (Impl::Voice& v : m.voices)
            if (!v.paused) v.remaining -= dt;
        // A finished sound's channel is left to play out what the device still has buffered.
        std::erase_if(m.voices, [](const Impl::Voice& v) { return v.remaining <= kEndSlack; });
    }
    std::erase_if(m.voices, [&](Impl::Voice& v) {
        AudioSource* s = m.SourceOf(v);
        if (!s) {  // its source is gone without stopping it
            m.Halt(v);
            return true;
        }
        m.ApplyVolume(v, *s);
        return false;
    });
}

AudioSystem& InstallAudio(World& world, AudioOptions options) {
    return world.AddSubsystem(std::make_unique<AudioSystem>(world, std::move(options)));
}

}  // namespace engine

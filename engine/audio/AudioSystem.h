#pragma once
// The sound device and the mixer. Components play through it (AudioSource); it keeps the
// game's own account of what is playing, so `isPlaying` and everything that depends on it
// follow game frames and not the device's clock, and headless runs stay reproducible.
//
// Each frame, before any game code (the services stage), it follows the engine pause
// (every channel pauses with it), ages the playing sounds by the real frame time, and applies
// each source's current volume and mute. Sounds are not affected by the time scale.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ClipBank.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Subsystem.h"

namespace engine {

class AudioSource;
class World;

struct AudioOptions {
    std::filesystem::path contentDir;  ///< clips come from contentDir/sounds
    /// No window: SDL's dummy driver (silent) unless SDL_AUDIODRIVER names another.
    bool headless = false;
    int sampleRate = 44100;    ///< Hz, of the clips and the device
    int bufferFrames = 1024;   ///< device buffer in sample frames: latency against dropouts
    int channels = 32;         ///< mixer channels at first; doubled when full, up to 256
};

/// A sound that was heard: played while its source was not muted and its volume above 0.
struct PlayedSound {
    std::string clip;
    std::string source;  ///< the playing object's scene path
};

class AudioSystem final : public Subsystem {
public:
    AudioSystem(World& world, AudioOptions options);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// SDL's name for the driver in use ("pulseaudio", "alsa", "dummy", "disk"); empty when
    /// not even the dummy driver could open (then nothing is mixed, but sources still behave).
    const std::string& driver() const;
    struct DeviceFormat {
        int sampleRate = 0;  ///< Hz
        int channels = 0;    ///< 2 for stereo
        int sampleBits = 0;  ///< per channel sample
        bool isFloat = false;
    };
    DeviceFormat deviceFormat() const;
    ClipBank& clips();

    /// What was heard since the last call, oldest first (the driver's `sounds`).
    std::vector<PlayedSound> TakePlayed();
    /// Sounds the game considers playing now (any source), paused ones included.
    int voiceCount() const;

    // ---- used by AudioSource ----
    /// Starts `clip` on `source` at volume × `volumeScale`. A one-shot runs alongside what
    /// the source already plays; otherwise it replaces the source's previous Play() clip.
    /// False when the clip is missing or broken (reported once per clip).
    bool Start(AudioSource& source, const ClipRef& clip, float volumeScale, bool loop, bool oneShot);
    /// Ends every sound of `source`; with `mainOnly`, only its Play() clip.
    void Stop(const AudioSource& source, bool mainOnly = false);
    void SetPaused(const AudioSource& source, bool paused);
    /// A sound of `source` is playing and not paused by the source.
    bool IsPlaying(const AudioSource& source) const;

    void PumpServices(World& world) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Opens the device (falling back to the dummy driver when there is no sound device; it
/// never refuses to start), synthesises every clip, reports broken recipes in the world's
/// errors and the log, and adds the subsystem to `world`.
AudioSystem& InstallAudio(World& world, AudioOptions options);

}  // namespace engine

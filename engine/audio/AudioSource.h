#pragma once
// A point that plays sound clips: its own clip with Play(), and any number of one-shots
// over it. Stopping it, disabling it, deactivating or destroying its object ends all of its
// sounds. A muted source keeps playing silently (isPlaying stays true) and is heard again
// when unmuted; what it plays while muted is never reported as heard.
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    ClipRef clip;              ///< what Play() plays
    float volume = 1;          ///< [0, 1]; scales every sound of the source, applied each frame
    float pitch = 1;           ///< playback speed, [0.25, 4]; 2 is an octave up; read when a sound starts
    bool mute = false;         ///< silent while set, applied each frame
    bool loop = false;         ///< Play() repeats the clip until stopped; read by Play()
    bool playOnAwake = false;  ///< Play() each time the source becomes active

    /// Starts `clip` from the beginning (restarting it if it plays; one-shots go on).
    void Play();
    /// Plays `c` once over whatever the source plays, at the source's volume × `volumeScale`.
    void PlayOneShot(ClipRef c) { PlayOneShot(std::move(c), 1.0f); }
    void PlayOneShot(ClipRef c, float volumeScale);
    /// Ends every sound of the source, one-shots included.
    void Stop();
    /// Holds every sound of the source where it is; UnPause() goes on from there.
    void Pause();
    void UnPause();
    /// A sound of the source (its clip or a one-shot) is playing and not paused.
    bool isPlaying() const;
    bool paused() const { return paused_; }

    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<AudioSource>& t);

private:
    bool paused_ = false;
};

}  // namespace engine

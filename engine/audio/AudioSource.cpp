/*
 * Passes play, stop and pause requests to the world's AudioSystem, which holds the actual sounds;
 * the source itself stores its settings and a paused flag. Activation can start the clip and
 * deactivation ends all sounds, so a reactivated source starts afresh.
 */
#include "engine/audio/AudioSource.h"

#include <spdlog/spdlog.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Looked up on each call; callers test the result for null.
AudioSystem* SystemOf(const Component& c) { return c.gameObject().world().Get<AudioSystem>(); }

}  // namespace

void AudioSource::Play() {
    AudioSystem* audio = SystemOf(*this);
    if (!audio || !isActiveAndEnabled()) return;  // an inactive source stays silent, as it would when deactivated
    paused_ = false;
    // Releases held one-shots too, since the pause covers all sounds of the source.
    audio->SetPaused(*this, false);
    if (!clip) {
        // Without a clip, Play() still ends the previous main sound but spares one-shots.
        audio->Stop(*this, true);
        return;
    }
    // Start replaces the previous main sound only after finding the clip; an unknown clip leaves
    // it playing.
    audio->Start(*this, clip, 1.0f, loop, false);
}

void AudioSource::PlayOneShot(ClipRef c, float volumeScale) {
    AudioSystem* audio = SystemOf(*this);
    if (!audio || !isActiveAndEnabled() || !c) return;
    // Leaves paused_ alone: a one-shot started after Pause() is heard while earlier sounds stay
    // held.
    audio->Start(*this, c, volumeScale, false, true);
}

void AudioSource::Stop() {
    paused_ = false;
    if (AudioSystem* audio = SystemOf(*this)) audio->Stop(*this);
}

void AudioSource::Pause() {
    paused_ = true;
    if (AudioSystem* audio = SystemOf(*this)) audio->SetPaused(*this, true);
}

void AudioSource::UnPause() {
    paused_ = false;
    if (AudioSystem* audio = SystemOf(*this)) audio->SetPaused(*this, false);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = SystemOf(*this);
    return audio && audio->IsPlaying(*this);
}

void AudioSource::OnActivate() {
    if (playOnAwake) Play();
}

void AudioSource::OnDeactivate() { Stop(); }

void AudioSource::Describe(TypeInfo<AudioSource>& t) {
    // PlayOneShot is overloaded, so the casts pick one version for each registered name.
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("mute", &AudioSource::mute)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .Op("Play", &AudioSource::Play)
        .Op("PlayOneShot", static_cast<void (AudioSource::*)(ClipRef)>(&AudioSource::PlayOneShot))
        .Op("PlayOneShotScaled", static_cast<void (AudioSource::*)(ClipRef, float)>(&AudioSource::PlayOneShot))
        .Op("Stop", &AudioSource::Stop)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause);
}

}  // namespace engine

#pragma once
// A sound clip described as data (content/sounds/<name>.json) and synthesised at start-up.
//
//   {"duration": 0.3,            seconds, (0, 10]: the clip's exact length
//    "volume": 0.7,              peak level of the finished clip, (0, 1)
//    "loop": false,              made to repeat without a seam (the end is crossfaded into the start)
//    "lowpass": 6000,            optional, Hz: a gentle low-pass over the whole mix
//    "layers": [                 summed, each placed in time
//      {"wave": "sine",          a generator: sine, square, saw, triangle, noise, pink
//       "frequency": 440,        Hz or a note name ("A4", "C#5", "Eb3"); pitched waves only
//       "to": 220,               optional: glides exponentially to this over the layer
//       "notes": ["C5", "E5"],   instead of frequency: one note after another; an entry may
//       "noteLength": 0.1,         be {"note": "G5", "length": 0.3}; seconds per note
//       "start": 0,              seconds from the start of the clip
//       "length": 0.2,           seconds; default: to the end of the clip (or the notes' total)
//       "gain": 1,               relative level in the mix, [0, 4]
//       "duty": 0.5,             square only: the high part of the cycle, (0, 1)
//       "envelope": {"attack": 0.002, "decay": 0, "sustain": 1, "release": 0.01, "curve": 1},
//                                seconds, seconds, level [0, 1], seconds; curve bends decay and
//                                release (1 straight, 2 and up fall faster at first); per note
//       "lowpass": 3000, "lowpassTo": 300,   Hz, optional; the cutoff glides like "to"
//       "vibrato": {"rate": 5, "depth": 12},  Hz, Hz of pitch swing either way
//       "tremolo": {"rate": 12, "depth": 0.8}, Hz, [0, 1] of level dip
//       "seed": 7}                noises: the random sequence (equal seeds, equal noise)
//    ]}
//
// In a looping clip, a layer that runs to the clip's end keeps sounding through the seam,
// and its release is not applied (it wraps around instead of fading out). Modulation
// (vibrato, tremolo) follows clip time, so its phase lines up across the loop when the
// rate fits the duration a whole number of times.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"

namespace engine {

struct Waveform;

struct Envelope {
    float attack = 0.002f;  ///< seconds from silence to full level; short, never 0, so no click
    float decay = 0;        ///< seconds from full level down to sustain
    float sustain = 1;      ///< level held after the decay, [0, 1]
    float release = 0.01f;  ///< seconds of fade at the end of the layer (or note)
    float curve = 1;        ///< exponent of the decay and release shape, [0.25, 8]
};

struct Modulation {
    float rate = 0;   ///< Hz; 0 = off
    float depth = 0;  ///< vibrato: Hz either way; tremolo: fraction of the level, [0, 1]
};

struct SoundNote {
    float frequency = 0;  ///< Hz
    float length = 0;     ///< seconds
};

struct SoundLayer {
    const Waveform* wave = nullptr;
    float frequency = 0;  ///< Hz at the start (pitched waves without notes)
    float to = 0;         ///< Hz at the end; 0 = no glide
    std::vector<SoundNote> notes;  ///< when not empty, played in order from `start`
    float start = 0;      ///< seconds from the clip's start
    float length = 0;     ///< seconds, > 0 once read
    float gain = 1;
    float duty = 0.5f;
    Envelope envelope;
    float lowpass = 0;    ///< Hz; 0 = off
    float lowpassTo = 0;  ///< Hz at the end; 0 = fixed cutoff
    Modulation vibrato;
    Modulation tremolo;
    std::uint32_t seed = 1;
};

struct SoundRecipe {
    std::string name;
    float duration = 0;  ///< seconds
    float volume = 0.5f; ///< peak level, (0, 1)
    bool loop = false;
    float lowpass = 0;   ///< Hz; 0 = off
    std::vector<SoundLayer> layers;
};

/// Reads a recipe document. Problems are reported as "<fileLabel>: -: <field>: <what>",
/// the field written as a path ("layers[1].envelope.attack"); `out` is complete only
/// when the result is ok.
LoadResult ReadSoundRecipe(const nlohmann::json& doc, const std::string& fileLabel, SoundRecipe& out);

/// A note name ("A4", "C#5", "Eb3", octaves 0-9) in Hz (A4 = 440); 0 when malformed.
float NoteFrequency(const std::string& name);

}  // namespace engine

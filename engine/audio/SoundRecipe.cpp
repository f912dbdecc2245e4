/*
 * Reads a recipe's JSON into a SoundRecipe and checks it on the way. ReadSoundRecipe hands the
 * work to a Reader, which appends problems to a LoadResult and mostly carries on with the next
 * field, so one pass can report several mistakes. A number that is absent or rejected leaves its
 * target as it was. The duration has to be read before the layers, because their start and length
 * are checked against it. NoteFrequency serves wherever a pitch may be written as a note name.
 */
#include "engine/audio/SoundRecipe.h"

#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "engine/audio/Waveforms.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr float kMaxDuration = 10;     // seconds: clips are effects and short loops
constexpr float kMinHz = 20, kMaxHz = 20000;
constexpr float kDefaultNoteLength = 0.1f;  // seconds

// Builds the field path used in messages: "layers[0]" and "wave" give "layers[0].wave", while a
// top-level key stands alone.
std::string Join(const std::string& at, const std::string& key) { return at.empty() ? key : at + "." + key; }

/// Reads one recipe, collecting every problem rather than stopping at the first.
class Reader {
public:
    Reader(const std::string& file, LoadResult& r) : file_(file), r_(r) {}

    void Error(const std::string& field, std::string what) { r_.errors.push_back({file_, "-", field.empty() ? "-" : field, std::move(what)}); }

    /// An object with only the listed keys.
    bool Object(const json& j, const std::string& at, std::initializer_list<const char*> known) {
        if (!j.is_object()) {
            Error(at, "must be an object, got " + j.dump());
            return false;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Error(Join(at, it.key()), "unknown key");
        }
        // Unknown keys are reported but do not fail the object, so the caller still reads and
        // checks the known ones.
        return true;
    }

    // Both ends are included unless marked open: {0, 10, true} accepts 10 but not 0, and Describe
    // words it as "above 0 and at most 10".
    struct Range {
        float lo, hi;
        bool loOpen = false, hiOpen = false;
    };
    static std::string Describe(Range r) {
        return fmt::format("{} {} and {} {}", r.loOpen ? "above" : "at least", r.lo, r.hiOpen ? "below" : "at most", r.hi);
    }

    /// A number within `range`; absent keys leave `out` alone (or are an error when required).
    bool Number(const json& obj, const char* key, const std::string& at, Range range, float& out, bool required = false) {
        std::string field = Join(at, key);
        if (!obj.contains(key)) {
            if (required) Error(field, "missing (a number " + Describe(range) + ")");
            // An absent optional key counts as success, with `out` still holding its default.
            return !required;
        }
        return InRange(obj[key], field, range, out);
    }
    bool InRange(const json& v, const std::string& field, Range range, float& out) {
        if (!v.is_number()) {
            Error(field, "must be a number, got " + v.dump());
            return false;
        }
        double d = v.get<double>();
        bool low = range.loOpen ? d <= range.lo : d < range.lo;
        bool high = range.hiOpen ? d >= range.hi : d > range.hi;
        // NaN compares false against both bounds, so the range tests alone would let it through;
        // isfinite catches it.
        if (!std::isfinite(d) || low || high) {
            Error(field, "must be " + Describe(range) + ", got " + v.dump());
            return false;
        }
        out = float(d);
        return true;
    }

    /// Hz as a number, or a note name.
    bool Frequency(const json& v, const std::string& field, float& out) {
        if (v.is_string()) {
            // Names are limited by their octave digit and not by kMinHz: "C0" gives about 16.4 Hz
            // and is accepted, while the number 16.4 is rejected. Zero is NoteFrequency's failure
            // value.
            float f = NoteFrequency(v.get<std::string>());
            if (f <= 0) {
                Error(field, "\"" + v.get<std::string>() + "\" is not a note name (like \"A4\", \"C#5\" or \"Eb3\")");
                return false;
            }
            out = f;
            return true;
        }
        if (!v.is_number()) {
            Error(field, "must be a frequency in Hz or a note name, got " + v.dump());
            return false;
        }
        return InRange(v, field, {kMinHz, kMaxHz}, out);
    }

    void ReadEnvelope(const json& j, const std::string& at, Envelope& e) {
        if (!Object(j, at, {"attack", "decay", "sustain", "release", "curve"})) return;
        Number(j, "attack", at, {0, kMaxDuration}, e.attack);
        Number(j, "decay", at, {0, kMaxDuration}, e.decay);
        Number(j, "sustain", at, {0, 1}, e.sustain);
        Number(j, "release", at, {0, kMaxDuration}, e.release);
        Number(j, "curve", at, {0.25f, 8}, e.curve);
    }

    // The caller supplies the depth range because the unit differs: Hz for vibrato, a fraction of
    // the level for tremolo. Both keys are required, and a rate of 0 is refused since it means
    // "off" in the struct.
    void ReadModulation(const json& j, const std::string& at, Modulation& m, Range depth) {
        if (!Object(j, at, {"rate", "depth"})) return;
        Number(j, "rate", at, {0, 100, true}, m.rate, true);
        Number(j, "depth", at, depth, m.depth, true);
    }

    // Needs `recipe.duration` already read and above 0, and `l` holding its defaults, including
    // the seed.
    void ReadLayer(const json& j, const std::string& at, const SoundRecipe& recipe, SoundLayer& l) {
        if (!Object(j, at, {"wave", "frequency", "to", "notes", "noteLength", "start", "length", "gain", "duty", "envelope",
                            "lowpass", "lowpassTo", "vibrato", "tremolo", "seed"}))
            return;
        if (!j.contains("wave") || !j["wave"].is_string()) {
            Error(Join(at, "wave"), j.contains("wave") ? "must be a generator name (" + WaveformNames() + ")" : "missing (one of " + WaveformNames() + ")");
        } else if (!(l.wave = FindWaveform(j["wave"].get<std::string>()))) {
            Error(Join(at, "wave"), "unknown generator \"" + j["wave"].get<std::string>() + "\" (known: " + WaveformNames() + ")");
        }
        // An unknown generator counts as pitched here, so a misspelt name is not followed by
        // misleading complaints that the layer has no pitch.
        const bool pitched = !l.wave || l.wave->pitched;
        if (!pitched)
            for (const char* k : {"frequency", "to", "notes", "noteLength", "vibrato"})
                if (j.contains(k)) Error(Join(at, k), "a " + std::string(l.wave->name) + " layer has no pitch");
        if (l.wave && !l.wave->hasDuty && j.contains("duty")) Error(Join(at, "duty"), "only square waves have a duty cycle");
        if (l.wave && l.wave->pitched) {
            if (j.contains("notes")) {
                // The notes are still read after this error, so mistakes inside them show up in
                // the same pass.
                if (j.contains("frequency") || j.contains("to")) Error(Join(at, "notes"), "give either notes or frequency (and to), not both");
                ReadNotes(j, at, l);
            } else if (!j.contains("frequency")) {
                Error(Join(at, "frequency"), "missing (Hz or a note name, or give notes)");
            } else {
                Frequency(j["frequency"], Join(at, "frequency"), l.frequency);
                if (j.contains("to")) Frequency(j["to"], Join(at, "to"), l.to);
            }
            if (j.contains("noteLength") && !j.contains("notes")) Error(Join(at, "noteLength"), "only layers with notes have a note length");
        }
        // The upper end is open: a layer must start before the clip ends, which keeps the default
        // length below above 0.
        Number(j, "start", at, {0, recipe.duration, false, true}, l.start);
        float notesLength = 0;
        for (const SoundNote& n : l.notes) notesLength += n.length;
        // With a duration of 0.3 and a start of 0.1 the default is 0.2 s; three notes of 0.1 s
        // make it 0.3 s whatever the duration, and the check further down then reports an end at
        // 0.4 s.
        l.length = !l.notes.empty() ? notesLength : recipe.duration - l.start;
        if (j.contains("length")) {
            if (!l.notes.empty()) Error(Join(at, "length"), "a layer of notes lasts as long as its notes");
            else Number(j, "length", at, {0, kMaxDuration, true}, l.length);
        }
        // A little slack for decimal fractions that do not add up exactly in binary.
        if (l.length > 0 && l.start + l.length > recipe.duration + 1e-4f)
            Error(Join(at, j.contains("notes") ? "notes" : "length"),
                  fmt::format("the layer ends at {:.4g} s, after the clip's {:.4g} s", l.start + l.length, recipe.duration));
        Number(j, "gain", at, {0, 4}, l.gain);
        Number(j, "duty", at, {0, 1, true, true}, l.duty);
        if (j.contains("envelope")) ReadEnvelope(j["envelope"], Join(at, "envelope"), l.envelope);
        Number(j, "lowpass", at, {kMinHz, kMaxHz}, l.lowpass);
        if (j.contains("lowpassTo")) {
            if (!j.contains("lowpass")) Error(Join(at, "lowpassTo"), "needs a starting cutoff in \"lowpass\"");
            else Number(j, "lowpassTo", at, {kMinHz, kMaxHz}, l.lowpassTo);
        }
        // Vibrato on an unpitched layer was reported above, so its contents are not examined as
        // well.
        if (j.contains("vibrato") && pitched) ReadModulation(j["vibrato"], Join(at, "vibrato"), l.vibrato, {0, 2000});
        if (j.contains("tremolo")) ReadModulation(j["tremolo"], Join(at, "tremolo"), l.tremolo, {0, 1});
        if (j.contains("seed")) {
            const json& s = j["seed"];
            // Compared as 64 bits before narrowing, so 4294967296 is refused instead of wrapping
            // to 0. An unsigned value too large for int64 turns negative in the conversion and
            // fails the first test.
            if (!s.is_number_integer() || s.get<std::int64_t>() < 0 || s.get<std::int64_t>() > std::numeric_limits<std::uint32_t>::max())
                Error(Join(at, "seed"), "must be an integer from 0 to 4294967295, got " + s.dump());
            else l.seed = std::uint32_t(s.get<std::int64_t>());
        }
    }

    void ReadNotes(const json& j, const std::string& at, SoundLayer& l) {
        std::string field = Join(at, "notes");
        const json& notes = j["notes"];
        if (!notes.is_array() || notes.empty()) {
            Error(field, "must be a list of notes, got " + notes.dump());
            return;
        }
        float noteLength = kDefaultNoteLength;
        // A rejected noteLength leaves the default in place, so the entries can still be checked.
        Number(j, "noteLength", at, {0, kMaxDuration, true}, noteLength);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            std::string nf = fmt::format("{}[{}]", field, i);
            // Starts from the shared length, which only an object entry can override: with
            // noteLength 0.1, "C5", "E5" and {"note": "G5", "length": 0.3} last 0.5 s together.
            SoundNote n{0, noteLength};
            if (notes[i].is_object()) {
                if (!Object(notes[i], nf, {"note", "length"})) continue;
                if (!notes[i].contains("note")) Error(Join(nf, "note"), "missing (Hz or a note name)");
                else Frequency(notes[i]["note"], Join(nf, "note"), n.frequency);
                Number(notes[i], "length", nf, {0, kMaxDuration, true}, n.length);
            } else {
                Frequency(notes[i], nf, n.frequency);
            }
            // A note with a bad pitch is added too, at 0 Hz, so its length still counts in the
            // total that ReadLayer checks. The recorded error marks the recipe as unusable.
            l.notes.push_back(n);
        }
    }

private:
    // Held by reference: the label and the result must outlive the Reader.
    const std::string& file_;
    LoadResult& r_;
};

}  // namespace

// Works out a MIDI note number, then its equal-tempered pitch. "Eb3" is semitone 4 - 1 = 3, so (3
// + 1) * 12 + 3 = 51, which is 18 semitones below A4, or about 155.6 Hz.
float NoteFrequency(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name.size() > 3) return 0;
    char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semitone = kSemitone[letter - 'A'];
    std::size_t i = 1;
    // The semitone may leave 0 to 11 and is not folded back: "Cb4" becomes 59, the same as B3, and
    // "B#4" becomes 72, the same as C5.
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    // Exactly one digit must remain. The length test comes first, so "C#" is refused before
    // name[2] is looked at as a digit, and "A44" fails it too.
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    int octave = name[i] - '0';
    int midi = (octave + 1) * 12 + semitone;  // C4 = 60, A4 = 69
    return float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

LoadResult ReadSoundRecipe(const json& doc, const std::string& fileLabel, SoundRecipe& out) {
    LoadResult r;
    Reader rd(fileLabel, r);
    // Clears whatever a reused object held, so absent keys get true defaults.
    out = SoundRecipe{};
    if (!rd.Object(doc, "", {"duration", "volume", "loop", "lowpass", "layers"})) return r;
    rd.Number(doc, "duration", "", {0, kMaxDuration, true}, out.duration, true);
    // Synthesize scales the loudest sample to this value, so staying under 1 keeps the peak below
    // full scale, and 0 would mean silence.
    rd.Number(doc, "volume", "", {0, 1, true, true}, out.volume);
    if (doc.contains("loop")) {
        if (!doc["loop"].is_boolean()) rd.Error("loop", "must be true or false, got " + doc["loop"].dump());
        else out.loop = doc["loop"].get<bool>();
    }
    rd.Number(doc, "lowpass", "", {kMinHz, kMaxHz}, out.lowpass);
    if (!doc.contains("layers")) {
        rd.Error("layers", "missing (a list of at least one layer)");
    } else if (!doc["layers"].is_array() || doc["layers"].empty()) {
        rd.Error("layers", "must be a list of at least one layer, got " + doc["layers"].dump());
    } else if (out.duration > 0) {
        // Reached only with an accepted duration, since a rejected one stays 0. Without it the
        // layers' time limits would have no meaning and would bury the real mistake in false
        // errors.
        const json& layers = doc["layers"];
        out.layers.resize(layers.size());
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // Set before ReadLayer, which replaces it only when the layer gives a valid seed of
            // its own; otherwise the first layer gets 1, the second 2, and so on.
            out.layers[i].seed = std::uint32_t(i + 1);
            rd.ReadLayer(layers[i], fmt::format("layers[{}]", i), out, out.layers[i]);
        }
    }
    return r;
}

}  // namespace engine

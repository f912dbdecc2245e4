// Sound recipes: every clip of the content is sound, broken recipes say what and where,
// and the synthesiser makes what a recipe asks for (pitch, timing, seamless loops).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/ClipBank.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace {

namespace fs = std::filesystem;
// Sample rate shared by the banks, the synthesiser and the measuring code, so a time in seconds
// times kRate is a sample index: kRate / 10 is 4410 samples, or 0.1 s.
constexpr int kRate = 44100;

/// Every problem of a load, one a line (appended: see tests/audio/AudioFixture.h).
std::string Problems(const engine::LoadResult& r) {
    std::string out;
    for (const auto& e : r.errors) out.append(e.Format()).append("\n");
    return out;
}

fs::path ContentDir() {
    const char* env = std::getenv("CHAINBREAK_CONTENT");
    // An empty variable counts as unset, and the folder fixed at build time is used instead.
    return env && *env ? fs::path(env) : fs::path(CHAINBREAK_SOURCE_CONTENT);
}

struct Level {
    double peak = 0, rms = 0;
};
// Measures the samples from `from` up to but not including `to`. The end is cut back to the clip's
// size, so the default means everything to the end.
Level Measure(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    Level l;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        l.peak = std::max(l.peak, double(std::abs(s[i])));
        sum += double(s[i]) * s[i];
    }
    // An empty range has a loudness of 0 instead of a division by zero.
    l.rms = to > from ? std::sqrt(sum / double(to - from)) : 0;
    return l;
}

/// Upward zero crossings per second between two sample indexes.
double Frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int crossings = 0;
    // Counts a step from below zero to zero or above, so a sample of exactly 0 is counted once, on
    // arrival. Starting at from + 1 keeps both samples of each pair inside the range.
    for (std::size_t i = from + 1; i < to; ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
    // For example, 220 crossings in 22050 samples give 220 * 44100 / 22050 = 440 Hz. One crossing
    // more or less shifts the result by 2 Hz there, but by 10 Hz in a window of 4410 samples,
    // which is why the tests on short windows allow wider margins.
    return crossings * double(kRate) / double(to - from);
}

TEST(ContentSounds, EveryRecipeMakesAnAudibleUnclippedClipOfItsDeclaredLength) {
    engine::ClipBank bank(ContentDir(), kRate);
    auto r = bank.LoadAll();
    ASSERT_TRUE(r.ok()) << Problems(r);
    // Without a minimum, an empty or wrong content folder would pass, because the loop below would
    // have nothing to check.
    ASSERT_GE(bank.Names().size(), 13u);
    for (const std::string& name : bank.Names()) {
        SCOPED_TRACE(name);
        engine::LoadResult errors;
        const engine::Clip* c = bank.Get(name, errors);
        ASSERT_NE(c, nullptr);
        // The length is rounded to the nearest sample and has to match exactly: a declared 0.1 s
        // makes 4410 samples.
        EXPECT_EQ(c->samples.size(), std::size_t(std::lround(c->declaredDuration * kRate)));
        Level l = Measure(c->samples);
        EXPECT_LT(l.peak, 1.0);
        EXPECT_GT(l.rms, 0.01) << "about -40 dBFS: plainly audible";
        // The peak check alone would miss a NaN, since std::max keeps its first argument when
        // compared with one. ASSERT stops at the first bad sample instead of reporting thousands.
        for (float s : c->samples) ASSERT_TRUE(std::isfinite(s));
        if (c->loop) {
            // The step from the last sample back to the first is no bigger than the
            // steps inside the clip: no click at the seam.
            double largest = 0;
            // The limit is taken from the clip itself, because a bright or loud sound has larger
            // steps between neighbouring samples than a soft, low one.
            for (std::size_t i = 1; i < c->samples.size(); ++i) largest = std::max(largest, double(std::abs(c->samples[i] - c->samples[i - 1])));
            EXPECT_LE(std::abs(c->samples.front() - c->samples.back()), largest);
        } else {
            // A one-off clip fades in and out instead of starting or stopping with a click.
            EXPECT_LT(std::abs(c->samples.front()), 0.05 * l.peak);
            // The limit is relative to the clip's own peak: with a peak of 0.4, the first and last
            // samples must stay below 0.02.
            EXPECT_LT(std::abs(c->samples.back()), 0.05 * l.peak);
        }
    }
}

TEST(ContentSounds, SynthesisIsTheSameEveryTime) {
    // Two separate banks, so the second clip is synthesised afresh and not handed out from the
    // first bank's store. Samples are compared bit for bit in effect, with no tolerance, so noise
    // must come from a repeatable generator.
    engine::ClipBank a(ContentDir(), kRate), b(ContentDir(), kRate);
    for (const std::string& name : a.Names()) {
        engine::LoadResult ra, rb;
        const engine::Clip* ca = a.Get(name, ra);
        const engine::Clip* cb = b.Get(name, rb);
        ASSERT_TRUE(ca && cb) << name;
        EXPECT_EQ(ca->samples, cb->samples) << name;
    }
}

/// A recipe read and synthesised, failing the test when either reports a problem.
std::vector<float> Synth(const std::string& json) {
    engine::SoundRecipe recipe;
    auto r = engine::ReadSoundRecipe(nlohmann::json::parse(json), "sounds/t.json", recipe);
    EXPECT_TRUE(r.ok()) << Problems(r);
    std::vector<float> out;
    // Synthesis runs only on a recipe that was read without problems; otherwise the samples stay
    // empty, and the test has already been marked as failed above.
    if (r.ok()) r = engine::Synthesize(recipe, "sounds/t.json", kRate, out);
    EXPECT_TRUE(r.ok()) << Problems(r);
    return out;
}

TEST(Synthesizer, TonesGlidesAndNotesHaveTheirPitch) {
    auto tone = Synth(R"({"duration": 0.5, "layers": [{"wave": "square", "frequency": 440}]})");
    EXPECT_NEAR(Frequency(tone, 0, tone.size()), 440, 4);
    auto glide = Synth(R"({"duration": 1, "layers": [{"wave": "saw", "frequency": 200, "to": 800}]})");
    // The glide moves by equal ratios, not equal steps: at time t it is at 200 * 4^t Hz. The
    // middle of the first tenth is t = 0.05, about 214 Hz, and the middle of the last is about 746
    // Hz.
    EXPECT_NEAR(Frequency(glide, 0, kRate / 10), 200 * std::pow(4.0, 0.05), 12) << "first tenth";
    EXPECT_NEAR(Frequency(glide, kRate * 9 / 10, kRate), 800 * std::pow(4.0, -0.05), 25) << "last tenth";
    auto notes = Synth(R"({"duration": 0.4, "layers": [{"wave": "triangle", "notes": ["A4", {"note": 880, "length": 0.3}]}]})");
    // A note given only by name lasts 0.1 s, so A4 fills the first 4410 samples and the 880 Hz
    // note, with its own length of 0.3 s, fills the rest of the clip.
    EXPECT_NEAR(Frequency(notes, 0, kRate / 10), 440, 12);
    EXPECT_NEAR(Frequency(notes, kRate / 10, notes.size()), 880, 12);
}

TEST(Synthesizer, LayersSoundOnlyWhereTheyArePlacedAndPeakAtTheVolume) {
    auto s = Synth(R"({"duration": 0.3, "volume": 0.4, "layers": [
        {"wave": "sine", "frequency": 300, "start": 0.1, "length": 0.1},
        {"wave": "noise", "start": 0.2, "length": 0.1, "seed": 4}]})");
    // Exactly zero, not merely quiet: no layer has started before 0.1 s, and nothing may leak into
    // that stretch.
    EXPECT_EQ(Measure(s, 0, kRate / 10).peak, 0.0);
    EXPECT_GT(Measure(s, kRate / 10, kRate / 5).rms, 0.1);
    EXPECT_GT(Measure(s, kRate / 5, s.size()).rms, 0.05);
    // The volume sets the peak of the finished mix, not of each layer, so the whole clip reaches
    // 0.4 whichever layer is the louder.
    EXPECT_NEAR(Measure(s).peak, 0.4, 1e-6);
}

TEST(Synthesizer, ALowPassTakesTheHissOutOfNoise) {
    // Noise has no pitch, but its crossing rate tells how bright it is. With independent random
    // samples about one pair in four crosses upward, some 11000 a second at this rate; a 300 Hz
    // low-pass smooths most of those crossings away.
    auto raw = Synth(R"({"duration": 0.2, "layers": [{"wave": "noise"}]})");
    auto soft = Synth(R"({"duration": 0.2, "layers": [{"wave": "noise", "lowpass": 300}]})");
    EXPECT_GT(Frequency(raw, 0, raw.size()), 5000);
    EXPECT_LT(Frequency(soft, 0, soft.size()), 1000);
}

TEST(NoteNames, NamesGiveEqualTemperedPitches) {
    EXPECT_FLOAT_EQ(engine::NoteFrequency("A4"), 440.0f);
    // Each semitone is a factor of 2^(1/12) counted from A4. C4 lies nine below, 440 * 2^(-9/12) =
    // 261.626 Hz; C#5 lies four above and Eb3 eighteen below.
    EXPECT_NEAR(engine::NoteFrequency("C4"), 261.626, 0.01);
    EXPECT_NEAR(engine::NoteFrequency("C#5"), 554.365, 0.01);
    EXPECT_NEAR(engine::NoteFrequency("Eb3"), 155.563, 0.01);
    // Zero is the answer for text that is not a note name: an empty string, a letter outside the
    // scale, a missing or two-digit octave, or stray characters such as a trailing space.
    for (const char* bad : {"", "H4", "A", "A10", "C#", "Cx4", "A4 "}) EXPECT_EQ(engine::NoteFrequency(bad), 0.0f) << bad;
}

struct BrokenCase {
    const char* name;
    const char* recipe;
    const char* error;  ///< the first problem reported, in full
};

class BrokenRecipeTest : public ::testing::TestWithParam<BrokenCase> {};

// Each recipe goes through a real file and LoadAll, so the message also carries the path relative
// to the content folder.
TEST_P(BrokenRecipeTest, IsReportedWithFileFieldAndWhatIsWrong) {
    char tmpl[] = "/tmp/chainbreak-sounds-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "sounds");
    // The temporary stream closes at the end of this statement, so the whole recipe is on disk
    // before the bank reads it.
    std::ofstream(dir / "sounds" / "x.json") << GetParam().recipe;
    engine::ClipBank bank(dir, kRate);
    engine::LoadResult r = bank.LoadAll();
    ASSERT_FALSE(r.ok());
    // Only the first problem is compared, so a recipe may cause further ones. The text is matched
    // in full, which means that rewording a message, or a JSON library that phrases its syntax
    // error differently, needs a change in the cases below.
    EXPECT_EQ(r.errors[0].Format(), GetParam().error);
    // A fresh result, so an error found in it can only come from this Get and not from LoadAll.
    engine::LoadResult again;
    EXPECT_EQ(bank.Get("x", again), nullptr);
    EXPECT_FALSE(again.ok()) << "asking again reports it again";
    fs::remove_all(dir);
}

// Some cases break a rule between fields, not a single value. A layer starting at 0.1 s for 0.2 s,
// or three notes of 0.1 s each, ends at 0.3 s in a 0.2 s clip. In Silence every field is
// acceptable by itself, but a gain of 0 on the sole layer leaves nothing to hear.
INSTANTIATE_TEST_SUITE_P(
    SoundRecipe, BrokenRecipeTest,
    ::testing::Values(
        BrokenCase{"SyntaxError", R"({"duration": 0.2,})", "sounds/x.json: -: -: JSON syntax error at line 1, column 18: syntax error while parsing object key - unexpected '}'; expected string literal"},
        BrokenCase{"NotAnObject", "[1, 2]", "sounds/x.json: -: -: must be an object, got [1,2]"},
        BrokenCase{"UnknownKey", R"({"duration": 0.2, "volum": 0.5, "layers": [{"wave": "noise"}]})", "sounds/x.json: -: volum: unknown key"},
        BrokenCase{"NoDuration", R"({"layers": [{"wave": "noise"}]})", "sounds/x.json: -: duration: missing (a number above 0 and at most 10)"},
        BrokenCase{"ZeroDuration", R"({"duration": 0, "layers": [{"wave": "noise"}]})", "sounds/x.json: -: duration: must be above 0 and at most 10, got 0"},
        BrokenCase{"FullVolume", R"({"duration": 0.2, "volume": 1, "layers": [{"wave": "noise"}]})", "sounds/x.json: -: volume: must be above 0 and below 1, got 1"},
        BrokenCase{"NoLayers", R"({"duration": 0.2, "layers": []})", "sounds/x.json: -: layers: must be a list of at least one layer, got []"},
        BrokenCase{"UnknownWave", R"({"duration": 0.2, "layers": [{"wave": "sin", "frequency": 440}]})",
                   "sounds/x.json: -: layers[0].wave: unknown generator \"sin\" (known: sine, square, saw, triangle, noise, pink)"},
        BrokenCase{"NoFrequency", R"({"duration": 0.2, "layers": [{"wave": "sine"}]})", "sounds/x.json: -: layers[0].frequency: missing (Hz or a note name, or give notes)"},
        BrokenCase{"InaudibleFrequency", R"({"duration": 0.2, "layers": [{"wave": "sine", "frequency": 5}]})",
                   "sounds/x.json: -: layers[0].frequency: must be at least 20 and at most 20000, got 5"},
        BrokenCase{"BadNote", R"({"duration": 0.2, "layers": [{"wave": "sine", "notes": ["C5", "H4"]}]})",
                   "sounds/x.json: -: layers[0].notes[1]: \"H4\" is not a note name (like \"A4\", \"C#5\" or \"Eb3\")"},
        BrokenCase{"NoiseWithPitch", R"({"duration": 0.2, "layers": [{"wave": "noise", "frequency": 440}]})", "sounds/x.json: -: layers[0].frequency: a noise layer has no pitch"},
        BrokenCase{"DutyOnSine", R"({"duration": 0.2, "layers": [{"wave": "sine", "frequency": 440, "duty": 0.3}]})",
                   "sounds/x.json: -: layers[0].duty: only square waves have a duty cycle"},
        BrokenCase{"LayerPastTheEnd", R"({"duration": 0.2, "layers": [{"wave": "sine", "frequency": 440, "start": 0.1, "length": 0.2}]})",
                   "sounds/x.json: -: layers[0].length: the layer ends at 0.3 s, after the clip's 0.2 s"},
        BrokenCase{"NotesPastTheEnd", R"({"duration": 0.2, "layers": [{"wave": "sine", "notes": ["C5", "E5", "G5"]}]})",
                   "sounds/x.json: -: layers[0].notes: the layer ends at 0.3 s, after the clip's 0.2 s"},
        BrokenCase{"SustainAboveOne", R"({"duration": 0.2, "layers": [{"wave": "noise", "envelope": {"sustain": 2}}]})",
                   "sounds/x.json: -: layers[0].envelope.sustain: must be at least 0 and at most 1, got 2"},
        BrokenCase{"UnknownEnvelopeKey", R"({"duration": 0.2, "layers": [{"wave": "noise", "envelope": {"hold": 0.1}}]})",
                   "sounds/x.json: -: layers[0].envelope.hold: unknown key"},
        BrokenCase{"LowpassToAlone", R"({"duration": 0.2, "layers": [{"wave": "noise", "lowpassTo": 300}]})",
                   "sounds/x.json: -: layers[0].lowpassTo: needs a starting cutoff in \"lowpass\""},
        BrokenCase{"NegativeSeed", R"({"duration": 0.2, "layers": [{"wave": "noise", "seed": -1}]})",
                   "sounds/x.json: -: layers[0].seed: must be an integer from 0 to 4294967295, got -1"},
        BrokenCase{"Silence", R"({"duration": 0.2, "layers": [{"wave": "sine", "frequency": 440, "gain": 0}]})", "sounds/x.json: -: layers: the layers add up to silence"}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// A clip is named after its file without the folder, so a click in sounds and another in sounds/ui
// collide.
TEST(ClipBank, TwoRecipesWithOneNameAreReported) {
    char tmpl[] = "/tmp/chainbreak-sounds-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "sounds" / "ui");
    const char* recipe = R"({"duration": 0.1, "layers": [{"wave": "noise"}]})";
    std::ofstream(dir / "sounds" / "click.json") << recipe;
    // The contents are identical on purpose: it is the shared name that counts as the error, not a
    // difference between the recipes.
    std::ofstream(dir / "sounds" / "ui" / "click.json") << recipe;
    engine::ClipBank bank(dir, kRate);
    auto r = bank.LoadAll();
    ASSERT_EQ(r.errors.size(), 1u);
    // The message names sounds/click.json as the first, so the files must be visited in a fixed
    // order, with the one directly in sounds ahead of the one in its subfolder.
    EXPECT_EQ(r.errors[0].Format(), "sounds/ui/click.json: -: -: a second clip named \"click\" (the first is sounds/click.json)");
    fs::remove_all(dir);
}

}  // namespace

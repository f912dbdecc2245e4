#include "engine/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/Waveforms.h"

namespace engine {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kSeamSeconds = 0.05f;  // crossfade that joins a loop's end to its start

/// Two one-pole stages: 12 dB per octave above the cutoff, no resonance, so it can only
/// soften a sound, never make it ring.
struct LowPass {
    double y1 = 0, y2 = 0;
    double cutoff = -1, a = 0;  ///< the coefficient is remade only when the cutoff moves
    double Step(double x, double cutoffHz, double rate) {
        if (cutoffHz != cutoff) {
            cutoff = cutoffHz;
            a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
        }
        y1 += a * (x - y1);
        y2 += a * (y1 - y2);
        return y2;
    }
};
/// A gliding cutoff moves in steps of this many samples (0.36 ms at 44.1 kHz): too short
/// to hear, and it spares an exponential per sample.
constexpr std::size_t kCutoffStep = 16;

/// x (in [0, 1]) raised to the envelope's curve; the common curves without a pow.
double Bend(double x, float curve) {
    if (curve == 1.0f) return x;
    if (curve == 2.0f) return x * x;
    return std::pow(x, double(curve));
}

/// The envelope's level `t` seconds into a note of `length` seconds.
double EnvelopeLevel(const Envelope& e, double t, double length, bool release) {
    double level;
    if (e.attack > 0 && t < e.attack) {
        level = t / e.attack;
    } else {
        double td = t - e.attack;
        level = e.decay > 0 && td < e.decay ? e.sustain + (1.0 - e.sustain) * Bend(1.0 - td / e.decay, e.curve) : e.sustain;
    }
    if (release) {
        if (t >= length) return 0;
        if (e.release > 0 && t > length - e.release) level *= Bend((length - t) / e.release, e.curve);
    }
    return level;
}

/// One stretch of a layer at one pitch (or one glide): a note, or the whole layer.
struct Segment {
    double from, to;  ///< Hz
    double length;    ///< seconds
};

void RenderLayer(const SoundLayer& l, const SoundRecipe& recipe, double rate, std::size_t seam, std::vector<double>& mix) {
    std::vector<Segment> segments;
    if (!l.notes.empty()) {
        for (const SoundNote& n : l.notes) segments.push_back({n.frequency, n.frequency, n.length});
    } else {
        segments.push_back({l.frequency, l.to > 0 ? l.to : l.frequency, l.length});
    }
    // In a loop, a layer that reaches the end carries on through the seam instead of fading.
    const bool wraps = recipe.loop && l.start + l.length >= recipe.duration - 1e-4f;
    Oscillator osc;
    osc.noise = (l.seed * 2654435761u) | 1u;
    LowPass filter;
    const std::size_t begin = std::size_t(std::lround(l.start * rate));
    const double layerSamples = std::max(1.0, double(l.length) * rate);
    std::size_t pos = begin;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        const bool last = k + 1 == segments.size();
        const bool release = !(wraps && last);
        std::size_t count = std::size_t(std::lround(s.length * rate)) + (release ? 0 : seam);
        count = std::min(count, mix.size() - std::min(pos, mix.size()));
        // An exponential glide: the pitch is multiplied by the same ratio every sample,
        // reaching `to` at the segment's end and holding there through a loop's seam.
        const std::size_t glideSamples = std::max<std::size_t>(1, std::size_t(std::lround(s.length * rate)));
        const double ratio = std::pow(s.to / s.from, 1.0 / double(glideSamples));
        double pitch = s.from;
        double cutoff = l.lowpass;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = double(i) / rate;                // seconds into the segment
            const double clipT = double(pos + i) / rate;      // seconds into the clip
            double f = pitch;
            if (i < glideSamples) pitch *= ratio;
            if (l.vibrato.rate > 0) f += l.vibrato.depth * std::sin(kTwoPi * l.vibrato.rate * clipT);
            double v = l.wave->sample(osc, std::max(f, 1.0) / rate, l.duty);
            if (l.lowpass > 0) {
                if (l.lowpassTo > 0 && (pos + i - begin) % kCutoffStep == 0) {
                    double lp = std::min(1.0, double(pos + i - begin) / layerSamples);
                    cutoff = l.lowpass * std::pow(double(l.lowpassTo) / l.lowpass, lp);
                }
                v = filter.Step(v, cutoff, rate);
            }
            v *= EnvelopeLevel(l.envelope, t, s.length, release);
            if (l.tremolo.rate > 0) v *= 1.0 - l.tremolo.depth * 0.5 * (1.0 - std::cos(kTwoPi * l.tremolo.rate * clipT));
            mix[pos + i] += v * l.gain;
        }
        pos += std::size_t(std::lround(s.length * rate));
    }
}

}  // namespace

LoadResult Synthesize(const SoundRecipe& recipe, const std::string& fileLabel, int sampleRate, std::vector<float>& out) {
    LoadResult r;
    out.clear();
    const double rate = sampleRate;
    const std::size_t n = std::size_t(std::lround(recipe.duration * rate));
    const std::size_t seam =
        recipe.loop ? std::max<std::size_t>(1, std::size_t(std::lround(std::min(kSeamSeconds, recipe.duration / 4) * rate))) : 0;
    std::vector<double> mix(n + seam, 0.0);
    for (const SoundLayer& l : recipe.layers)
        if (l.wave) RenderLayer(l, recipe, rate, seam, mix);
    if (recipe.lowpass > 0) {
        LowPass filter;
        for (double& v : mix) v = filter.Step(v, recipe.lowpass, rate);
    }
    // The seam: the start fades in from what follows the end, which is the end's own
    // continuation, so the last sample runs on into the first without a step.
    for (std::size_t i = 0; i < seam; ++i) {
        double w = double(i) / double(seam);
        mix[i] = mix[i] * w + mix[n + i] * (1.0 - w);
    }
    mix.resize(n);
    double peak = 0;
    for (double v : mix) peak = std::max(peak, std::abs(v));
    if (!(peak > 1e-9)) {
        r.errors.push_back({fileLabel, "-", "layers", "the layers add up to silence"});
        return r;
    }
    const double scale = recipe.volume / peak;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = float(mix[i] * scale);
    return r;
}

}  // namespace engine

#include "engine/audio/Waveforms.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

void Advance(Oscillator& o, double step) {
    o.phase += step;
    o.phase -= std::floor(o.phase);
}

// Band-limited step correction (polynomial BLEP): rounds off the jump of a square or saw
// over one sample on each side, which removes most of the aliasing that makes naive
// pulse waves sound harsh at high pitches.
double Blep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0;
}

float Sine(Oscillator& o, double step, float) {
    float v = float(std::sin(2.0 * std::numbers::pi * o.phase));
    Advance(o, step);
    return v;
}

float Square(Oscillator& o, double step, float duty) {
    double t = o.phase;
    double v = t < duty ? 1.0 : -1.0;
    v += Blep(t, step);
    double fall = t + 1.0 - duty;
    v -= Blep(fall - std::floor(fall), step);
    Advance(o, step);
    return float(v);
}

float Saw(Oscillator& o, double step, float) {
    double v = 2.0 * o.phase - 1.0 - Blep(o.phase, step);
    Advance(o, step);
    return float(v);
}

float Triangle(Oscillator& o, double step, float) {
    // Starts at 0 rising, like the sine, so layers of both line up.
    double t = o.phase + 0.25;
    t -= std::floor(t);
    float v = float(1.0 - 4.0 * std::abs(t - 0.5));
    Advance(o, step);
    return v;
}

float NextWhite(Oscillator& o) {
    std::uint32_t x = o.noise;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    o.noise = x;
    return float(double(x) / 2147483647.5 - 1.0);
}

float White(Oscillator& o, double, float) { return NextWhite(o); }

float Pink(Oscillator& o, double, float) {
    // Paul Kellett's filter: seven one-pole stages summed give a -3 dB/octave slope
    // within half a decibel over the audible range. 0.11 brings the sum back to about [-1, 1].
    float w = NextWhite(o);
    float* b = o.pink;
    b[0] = 0.99886f * b[0] + w * 0.0555179f;
    b[1] = 0.99332f * b[1] + w * 0.0750759f;
    b[2] = 0.96900f * b[2] + w * 0.1538520f;
    b[3] = 0.86650f * b[3] + w * 0.3104856f;
    b[4] = 0.55000f * b[4] + w * 0.5329522f;
    b[5] = -0.7616f * b[5] - w * 0.0168980f;
    float out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f;
    b[6] = w * 0.115926f;
    return out * 0.11f;
}

constexpr Waveform kWaveforms[] = {
    {"sine", &Sine, true, false},
    {"square", &Square, true, true},
    {"saw", &Saw, true, false},
    {"triangle", &Triangle, true, false},
    {"noise", &White, false, false},
    {"pink", &Pink, false, false},
};

}  // namespace

const Waveform* FindWaveform(std::string_view name) {
    for (const Waveform& w : kWaveforms)
        if (w.name == name) return &w;
    return nullptr;
}

std::string WaveformNames() {
    std::string out;
    for (const Waveform& w : kWaveforms) out += (out.empty() ? "" : ", ") + std::string(w.name);
    return out;
}

}  // namespace engine

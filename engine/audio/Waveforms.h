#pragma once
// The synthesiser's sound generators, by the names recipes use. This table is the only
// place a generator name is spelled: the recipe reader resolves a name to its entry once,
// and the synthesiser calls the entry's function per sample.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// Running state of one generator.
struct Oscillator {
    double phase = 0;           ///< position in the cycle, [0, 1)
    std::uint32_t noise = 1;    ///< xorshift state, never 0
    float pink[7] = {};         ///< pink-noise filter state
};

/// One sample in [-1, 1]. `step` is this sample's advance in cycles (frequency / sample
/// rate); `duty` is the high fraction of a pulse wave's cycle, (0, 1).
using WaveFunction = float (*)(Oscillator& osc, double step, float duty);

struct Waveform {
    std::string_view name;
    WaveFunction sample;
    bool pitched;  ///< follows a frequency; noises have none
    bool hasDuty;  ///< takes a duty cycle
};

/// The generator called `name`, or null.
const Waveform* FindWaveform(std::string_view name);
/// Every generator name, for messages: "sine, square, ...".
std::string WaveformNames();

}  // namespace engine

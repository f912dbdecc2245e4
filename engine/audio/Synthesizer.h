#pragma once
// Turns a sound recipe into samples.
#include <string>
#include <vector>

#include "engine/audio/SoundRecipe.h"
#include "engine/core/ContentError.h"

namespace engine {

/// The recipe's clip: mono samples at `sampleRate` Hz, exactly round(duration × rate) of
/// them, scaled so that the loudest sample is `volume`. The same recipe always gives the
/// same samples. Fails only when the layers add up to silence.
LoadResult Synthesize(const SoundRecipe& recipe, const std::string& fileLabel, int sampleRate, std::vector<float>& out);

}  // namespace engine

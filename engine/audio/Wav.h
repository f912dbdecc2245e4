#pragma once
// Clips as WAV files (16-bit PCM, mono): what the mixer loads, and what a person listens to.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

/// A complete WAV file in memory. Samples are clamped to [-1, 1] and rounded to 16 bits.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate);
/// Writes EncodeWav's bytes to `path`; false when the file cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate);

}  // namespace engine

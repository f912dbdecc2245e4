/*
 * Builds the whole WAV image in memory, a 44-byte header and then two bytes per sample, and hands
 * it to the file in one write. Both Put overloads append to the same buffer, so the order of the
 * calls is the file layout.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));  // little-endian
}
// The array type admits exactly four characters plus the terminator, which is not written.
void Put(std::vector<std::uint8_t>& b, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    Put(b, "RIFF");
    // Counts what follows this field, so the first eight bytes are left out: one sample gives 38.
    Put(b, 36 + dataBytes, 4);
    Put(b, "WAVE");
    Put(b, "fmt ");
    Put(b, 16, 4);                          // size of the format block
    Put(b, 1, 2);                           // PCM
    Put(b, 1, 2);                           // mono
    Put(b, std::uint32_t(sampleRate), 4);
    Put(b, std::uint32_t(sampleRate) * 2, 4);  // bytes per second
    Put(b, 2, 2);                           // bytes per frame
    Put(b, 16, 2);                          // bits per sample
    Put(b, "data");
    Put(b, dataBytes, 4);
    for (float s : samples) {
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        // Going through 16 bits keeps the two's complement pattern: -1 is stored as FF FF.
        Put(b, std::uint32_t(std::uint16_t(std::int16_t(v))), 2);
    }
    return b;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate) {
    std::vector<std::uint8_t> b = EncodeWav(samples, sampleRate);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

}  // namespace engine

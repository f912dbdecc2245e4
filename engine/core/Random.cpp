/*
 * Steps a 64-bit state and scrambles it into 32-bit outputs, from which the float and integer
 * ranges are derived, so every draw advances one shared sequence.
 */
#include "engine/core/Random.h"

#include <utility>

namespace engine {

void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to reach its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

std::uint32_t Random::NextU32() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    auto rot = std::uint32_t(old >> 59u);
    // The mask avoids an undefined shift by 32 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes 1.0 reachable.
    return float(NextU32() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    float r = min + (max - min) * Value();
    return r > max ? max : r;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = std::uint32_t(std::int64_t(max) - min);
    // Lemire's multiply-shift with rejection: unbiased for any span.
    std::uint64_t m = std::uint64_t(NextU32()) * span;
    auto low = std::uint32_t(m);
    if (low < span) {
        // This is 2^32 mod span: for span 6 it is 4, so low values 0 to 3 are redrawn.
        std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = std::uint64_t(NextU32()) * span;
            low = std::uint32_t(m);
        }
    }
    return int(std::int64_t(min) + std::int64_t(m >> 32));
}

}  // namespace engine

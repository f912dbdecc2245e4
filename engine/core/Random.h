#pragma once
// The game's one stream of uniform random numbers (PCG32), seeded by --seed so headless
// runs repeat exactly. Our own mapping to ranges, so results do not depend on the
// standard library's distributions.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();
    /// [0, 1], both ends included.
    float Value();
    /// [min, max], both ends included (min > max is swapped).
    float Range(float min, float max);
    /// [min, max): the maximum is excluded; returns min when max <= min.
    int Range(int min, int max);

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1;
};

}  // namespace engine

#pragma once
// Which layers collide with which: 32 layers, symmetric, every pair colliding by default.
// The matrix decides both contacts and trigger overlaps; queries use their own layer mask.
#include <array>
#include <cstdint>

namespace engine {

class LayerMatrix {
public:
    static constexpr int kLayers = 32;

    LayerMatrix();

    /// Sets the pair both ways. Layers outside [0, 31] are ignored.
    void Set(int a, int b, bool collide);
    /// False for layers outside [0, 31].
    bool Collides(int a, int b) const;
    /// Bit n set = `layer` collides with layer n; 0 for a layer outside [0, 31].
    std::uint32_t Row(int layer) const;

    bool operator==(const LayerMatrix&) const = default;

private:
    std::array<std::uint32_t, kLayers> rows_;
};

}  // namespace engine

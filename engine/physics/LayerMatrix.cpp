/*
 * Keeps which layers collide as one 32-bit mask per layer; Set writes both halves of a pair, so
 * Collides and Row each need to read a single row.
 */
#include "engine/physics/LayerMatrix.h"

namespace engine {

namespace {
bool InRange(int layer) { return layer >= 0 && layer < LayerMatrix::kLayers; }
}  // namespace

LayerMatrix::LayerMatrix() { rows_.fill(0xFFFFFFFFu); }

void LayerMatrix::Set(int a, int b, bool collide) {
    if (!InRange(a) || !InRange(b)) return;
    const auto bitA = std::uint32_t{1} << a;
    const auto bitB = std::uint32_t{1} << b;
    if (collide) {
        // Set(1, 3, true) sets bit 3 in row 1 and bit 1 in row 3.
        rows_[a] |= bitB;
        rows_[b] |= bitA;
    } else {
        rows_[a] &= ~bitB;
        rows_[b] &= ~bitA;
    }
}

bool LayerMatrix::Collides(int a, int b) const {
    if (!InRange(a) || !InRange(b)) return false;
    return (rows_[a] >> b) & 1u;
}

std::uint32_t LayerMatrix::Row(int layer) const { return InRange(layer) ? rows_[layer] : 0u; }

}  // namespace engine

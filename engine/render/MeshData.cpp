/*
 * Joins one mesh onto another, shifting incoming indices past the positions already held: after 24
 * positions, index 0 becomes 24.
 */
#include "engine/render/MeshData.h"

namespace engine {

void MeshData::Append(const MeshData& other, Vec3 offset) {
    auto base = static_cast<std::uint32_t>(positions.size());
    for (Vec3 p : other.positions) positions.push_back(p + offset);
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

}  // namespace engine

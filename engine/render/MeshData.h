#pragma once
// Triangle geometry on the CPU side, before upload. Winding: for every triangle (a, b, c),
// Cross(b - a, c - a) points out of the solid (the formula of Math.h, in the left-handed world).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshData {
    std::vector<Vec3> positions;     ///< metres, object space
    std::vector<Vec3> normals;       ///< unit, one per position
    std::vector<std::uint32_t> indices;  ///< three per triangle

    std::size_t TriangleCount() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }
    /// Appends another mesh, moved by `offset`.
    void Append(const MeshData& other, Vec3 offset = {});
};

}  // namespace engine

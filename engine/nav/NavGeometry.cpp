#include "engine/nav/NavGeometry.h"

#include <utility>

namespace engine {

void NavGeometry::AddMesh(NavMeshInput mesh) { meshes_.push_back(std::move(mesh)); }

void NavGeometry::AddBox(std::string name, Vec3 centre, Vec3 halfExtents, Quat rotation,
                         NavSurface surface) {
    NavMeshInput m;
    m.name = std::move(name);
    m.surface = surface;
    // Corner i has x = +h.x when bit 0 is set, y when bit 1, z when bit 2.
    for (int i = 0; i < 8; ++i) {
        Vec3 local{(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                   (i & 4) ? halfExtents.z : -halfExtents.z};
        m.vertices.push_back(centre + rotation * local);
    }
    // Each face as a quad (a, b, c, d) ordered so that Cross(b - a, c - a) points outwards.
    static constexpr std::uint32_t kFaces[6][4] = {
        {2, 6, 7, 3},  // +y (top)
        {0, 1, 5, 4},  // -y
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    for (const auto& f : kFaces) {
        m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
    meshes_.push_back(std::move(m));
}

std::size_t NavGeometry::TriangleCount() const {
    std::size_t n = 0;
    for (const auto& m : meshes_) n += m.indices.size() / 3;
    return n;
}

}  // namespace engine

#pragma once
// The static level as the navigation mesh builder sees it: triangle meshes in world space,
// each either a surface agents may walk on or a blocker that only takes space away.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class NavSurface : std::uint8_t {
    Walkable,  ///< faces flatter than the slope limit become floor; steeper ones block
    Blocker,   ///< never floor; removes the floor it stands on and the space it fills
};

/// One triangle mesh. Triangle (a, b, c) faces the side of Cross(b - a, c - a); only faces
/// whose normal points up (within the slope limit) can become floor.
struct NavMeshInput {
    std::string name;                 ///< for error messages, e.g. the collider's object path
    std::vector<Vec3> vertices;       ///< world space, metres
    std::vector<std::uint32_t> indices;  ///< three per triangle, into `vertices`
    NavSurface surface = NavSurface::Walkable;
};

class NavGeometry {
public:
    void AddMesh(NavMeshInput mesh);
    /// A box of size 2 * halfExtents centred on `centre`, turned by `rotation`; its faces
    /// point outwards, so only its top can be floor.
    void AddBox(std::string name, Vec3 centre, Vec3 halfExtents, Quat rotation, NavSurface surface);

    const std::vector<NavMeshInput>& Meshes() const { return meshes_; }
    std::size_t TriangleCount() const;

private:
    std::vector<NavMeshInput> meshes_;
};

}  // namespace engine

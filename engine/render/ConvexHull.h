#pragma once
// Convex meshes from point lists: the hull of the points, flat shaded.
#include <string>

#include "engine/render/MeshData.h"

namespace engine {

struct ConvexHullResult {
    MeshData mesh;
    std::string error;  ///< empty on success
    explicit operator bool() const { return error.empty(); }
};

/// Hull of `points` (metres). Needs at least four points that do not all lie in one plane;
/// otherwise, and for non-finite coordinates, the error says which. Points inside the hull
/// and duplicates are dropped. Cost grows with the square of the point count: meant for the
/// tens to hundreds of points of a prop, not for scans.
ConvexHullResult MakeConvexHull(const std::vector<Vec3>& points);

}  // namespace engine

#pragma once
// Draws a mesh at its object's transform: a built-in primitive (Primitives.h: unit sizes, so
// the transform's scale gives the size) or the convex hull of `points` (metres, object space).
// The colour multiplies the material's; both may change at any time (the game tints and
// swaps materials). A disabled renderer is not drawn.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderAssets.h"

namespace engine {

enum class MeshShape : std::uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane, Convex };

class MeshRenderer final : public Component {
public:
    MeshShape mesh = MeshShape::Box;
    std::vector<Vec3> points;      ///< convex: at least four points not all in one plane
    Color color{1, 1, 1, 1};       ///< linear; alpha counts only with a transparent material
    MaterialRef material;          ///< content/looks/materials.json; empty = plain lit
    bool castShadows = true;       ///< and the material's castShadows
    bool receiveShadows = true;

    static void Describe(TypeInfo<MeshRenderer>& t);
};

}  // namespace engine

#pragma once
// The sun's shadow box: the orthographic volume the shadow map covers, fitted to the part of
// the view that can receive a shadow.
#include <limits>

#include "engine/core/Math.h"
#include "engine/render/CameraView.h"

namespace engine {

/// World-space axis-aligned box; empty until something is added.
struct WorldBounds {
    Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::max()};
    Vec3 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max()};
    bool Empty() const { return lo.x > hi.x; }
    /// Grows to hold the box `centre` ± `half`.
    void Add(Vec3 centre, Vec3 half);
};

/// World bounds of a mesh's local box [lo, hi] under an object-to-world matrix (translation,
/// rotation and positive scale).
void AddTransformedBox(WorldBounds& bounds, const Mat4& model, Vec3 lo, Vec3 hi);

struct ShadowBox {
    Mat4 viewProj;          ///< world to the shadow map's clip space
    float texelWorld = 0;   ///< metres per shadow-map texel, the coarser of the two axes
    bool fitted = false;    ///< false: no receiver in view, the box is the view's bounding sphere
};

/// The box of the view slice from the near plane to `distance` metres, cut to `receivers`
/// (world bounds of the visible items that take shadows), seen along `lightDir`, extended
/// `behind` metres toward the light so casters outside the view still cast. Its light-space
/// axes follow the camera's forward direction, so a portrait view's footprint on the ground
/// fills the square map; half extents round up to 0.5 m and the centre snaps to whole texels,
/// so shadow edges neither crawl nor shimmer while the camera moves at a fixed angle.
ShadowBox FitShadowBox(const CameraView& camera, float aspect, float distance, Vec3 lightDir,
                       const WorldBounds& receivers, int mapSize, float behind = 80);

}  // namespace engine

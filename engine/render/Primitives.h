#pragma once
// Built-in shapes. Each is centred on the origin and fits the unit cube, except where noted:
//   Box       1 × 1 × 1
//   Sphere    diameter 1
//   Capsule   diameter 1, height 2 along Y (hemispheres included)
//   Cylinder  diameter 1, height 1 along Y
//   Cone      base of diameter 1 at y = -0.5, apex at y = +0.5
//   Plane     1 × 1 in XZ at y = 0, facing +Y (single-sided)
// Curved shapes use `segments` around Y (≥ 3; multiples of 4 reach the full extent on X
// and Z) and `rings` per hemisphere (≥ 1).
#include "engine/render/MeshData.h"

namespace engine {

enum class PrimitiveShape : std::uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };
inline constexpr int kPrimitiveShapeCount = 6;

MeshData MakeBox();
// Defaults are sized for characters and props a few dozen pixels tall: smooth normals hide
// the facets, and software rasterisers pay for every vertex.
MeshData MakeSphere(int segments = 12, int rings = 4);
MeshData MakeCapsule(int segments = 12, int rings = 3);
MeshData MakeCylinder(int segments = 16);
MeshData MakeCone(int segments = 12);
MeshData MakePlane();
MeshData MakePrimitive(PrimitiveShape shape);
/// A coarse stand-in of the same size, for drawing into shadow maps where the silhouette
/// is blurred anyway.
MeshData MakePrimitiveShadowProxy(PrimitiveShape shape);

}  // namespace engine

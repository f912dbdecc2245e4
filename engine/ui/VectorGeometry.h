#pragma once
// Plane geometry for vector sprites: outlines of the recipe shapes, triangulation, and the
// clipping that fill amounts need (half-planes, and sweeps about a centre made of at most
// two convex wedges). Pure arithmetic on points; drawing is elsewhere.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

using Polygon = std::vector<Vec2>;

/// Points on the left of the directed line through `origin` along `dir` (cross ≥ 0) are in.
struct HalfPlane {
    Vec2 origin, dir;
    bool Inside(Vec2 p) const { return (dir.x * (p.y - origin.y) - dir.y * (p.x - origin.x)) >= 0; }
};

/// A convex region: the intersection of its half-planes (none: the whole plane).
struct ConvexRegion {
    std::vector<HalfPlane> planes;
};

/// Where a filled image shows: a union of convex regions (empty list: nothing shows).
struct FillRegion {
    bool everything = true;
    std::vector<ConvexRegion> parts;
    static FillRegion All() { return {}; }
    static FillRegion None() { return {false, {}}; }
};

/// The region `amount` ∈ [0, 1] covers of box [lo, hi] for a fill that grows along x
/// (`vertical` false) or y, from the low side (`fromHigh` false) or the high side.
FillRegion LinearFill(Vec2 lo, Vec2 hi, bool vertical, bool fromHigh, float amount);
/// A sweep of amount × 360° about `centre`, starting at `startDeg` (0 = +x, 90 = +y),
/// clockwise or counter-clockwise.
FillRegion RadialFill(Vec2 centre, float startDeg, bool clockwise, float amount);

// ---- outlines (counter-clockwise, not closed: the last point joins the first) ----
Polygon RectOutline(Vec2 min, Vec2 size, float radius, int segmentsPerCorner);
Polygon EllipseOutline(Vec2 centre, Vec2 radii, int segments);
/// `points` tips, the first one at `rotationDeg` from straight up, counter-clockwise.
Polygon StarOutline(Vec2 centre, float outer, float inner, int points, float rotationDeg);
/// Open polyline along an arc from `fromDeg` to `toDeg` (0 = +x, counter-clockwise positive).
Polygon ArcPoints(Vec2 centre, float radius, float fromDeg, float toDeg, int segments);

/// Twice the signed area (positive: counter-clockwise).
float SignedArea2(const Polygon& p);
bool IsConvex(const Polygon& p);
/// Triangles of a simple polygon (ear clipping), as index triples into `p`. Works in either
/// winding; a degenerate polygon gives what it can.
std::vector<std::uint32_t> Triangulate(const Polygon& p);

/// Sutherland–Hodgman: `subject` (any simple polygon) clipped to a convex region.
Polygon Clip(const Polygon& subject, const ConvexRegion& region);
/// Parts of an open (or, with `closed`, closed) polyline inside a convex region.
std::vector<Polygon> ClipPolyline(const Polygon& line, bool closed, const ConvexRegion& region);

}  // namespace engine::ui

#pragma once
// A sprite as data: vector shapes on a design box, drawn at whatever size the element has, so
// it stays crisp in any window. Recipes live in content/ui/sprites/*.json, several per file:
//
//   {"Coin": {"size": [100, 100], "shapes": [
//       {"circle": [50, 50], "radius": 48, "fill": "#F2B705", "stroke": "#A66F00", "width": 5},
//       {"star": [50, 50], "radius": 26, "inner": 11, "points": 5, "fill": "#FFE27A"}]},
//    "Panel": {"size": [120, 120], "slice": [40, 40, 40, 40], "shapes": [
//       {"rect": [0, 0, 120, 120], "radius": 32, "fill": "#FFFFFF", "gradient": "#D9E2EC"}]}}
//
// Coordinates are design units from the bottom-left corner of the box, +y up. Shapes, in
// drawing order: "rect" [x, y, w, h] with "radius"; "circle" [cx, cy] with "radius";
// "ellipse" [cx, cy] with "radii" [rx, ry]; "star" [cx, cy] with "radius", "inner",
// "points", "rotation" (degrees); "polygon" [[x, y], ...]; "line" [[x, y], ...] with
// "closed"; "arc" [cx, cy] with "radius", "from", "to" (degrees, counter-clockwise from +x).
// Paint: "fill" (top colour), "gradient" (bottom colour of a vertical gradient), "stroke" and
// "width". Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
//
// "slice" [left, bottom, right, top] keeps those borders at their design size in canvas
// units (shrunk together when the element is smaller) and stretches only the middle: frames,
// panels, buttons and bars keep round corners at any size.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/core/Math.h"
#include "engine/ui/VectorGeometry.h"

namespace engine::ui {

/// A coarser tessellation of a curved shape, for when it is drawn small.
struct ShapeLevel {
    Polygon points;
    std::vector<std::uint32_t> triangles;
    int segments = 0;  ///< segments a full turn of its curves has
};

struct SpriteShape {
    Polygon points;  ///< outline (counter-clockwise) or, for a line, the polyline; the finest
    bool closed = true;
    bool convex = false;
    std::vector<std::uint32_t> triangles;  ///< of a concave fill, index triples into points
    /// Radius of its curves, design units (0: no curves, one tessellation only).
    float curveRadius = 0;
    std::vector<ShapeLevel> coarser;  ///< fewer segments first
    /// The tessellation that keeps its curves within a third of a pixel of true when the
    /// design unit is `pixelsPerUnit` pixels.
    const Polygon& PointsFor(float pixelsPerUnit, const std::vector<std::uint32_t>** tris) const;
    std::optional<Color> fill;
    std::optional<Color> gradient;  ///< bottom colour; `fill` is the top one
    std::optional<Color> stroke;
    float strokeWidth = 0;  ///< design units
    float minY = 0, maxY = 0;  ///< vertical extent, for the gradient
};

struct SpriteRecipe {
    std::string name;
    Vec2 size{100, 100};
    bool sliced = false;
    Vec4 slice;  ///< left, bottom, right, top borders, design units
    std::vector<SpriteShape> shapes;
};

/// Reads every recipe of one file. Problems are reported as
/// "file: sprite name: shapes[i].key: what is wrong"; a broken recipe is left out.
LoadResult ParseSpriteFile(const nlohmann::json& doc, const std::string& file, std::vector<SpriteRecipe>& out);

/// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)].
bool ParseColor(const nlohmann::json& j, Color& out);

}  // namespace engine::ui

/*
 * Turns a parsed JSON document into sprite recipes with outlines ready to draw. ParseSpriteFile
 * walks the sprites and their shapes; for each shape it settles the kind, then reads the geometry,
 * then the paint. A curved kind is held as a function until the shape has proved free of errors,
 * and is then run once per level; PointsFor later picks among those levels by size on screen.
 * Errors gather in one LoadResult, and reading goes on after most of them, so one run reports many
 * problems.
 */
#include "engine/ui/SpriteRecipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::ui {

using nlohmann::json;

namespace {

// Tessellations per curved shape, segments per full turn: the finest keeps a full-screen
// circle round to about a pixel; small icons take a coarser one (SpriteShape::PointsFor).
constexpr int kLevels[] = {16, 32, 64, 96};

// Leaves `out` untouched on failure, so a default set by the caller survives. Integers and
// fractions both count as numbers.
bool Num(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d)) return false;
    out = float(d);
    return true;
}

bool Pair(const json& j, Vec2& out) {
    return j.is_array() && j.size() == 2 && Num(j[0], out.x) && Num(j[1], out.y);
}

// Appends to `out`, and on failure leaves there the points read so far, so the result has to be
// checked before the points are used.
bool Points(const json& j, Polygon& out) {
    if (!j.is_array()) return false;
    for (const json& p : j) {
        Vec2 v;
        if (!Pair(p, v)) return false;
        out.push_back(v);
    }
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseColor(const json& j, Color& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        float ch[4] = {1, 1, 1, 1};
        // Each step reads two digits after the '#', and the length test above ensures that both
        // exist. "#F2B705" gives F2 = 242, so red is 242 / 255 = 0.949; after three steps the loop
        // ends and alpha keeps its 1.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = Hex(s[i + 1]), lo = Hex(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            ch[i / 2] = float(hi * 16 + lo) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!Num(j[i], ch[i]) || ch[i] < 0 || ch[i] > 1) return false;
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    return false;
}

namespace {

// Reads the values of one shape and files errors under its place in the document. An error clears
// `ok` but does not stop the reading, so later keys of the same shape are checked too.
struct ShapeReader {
    const std::string& file;
    const std::string& sprite;
    std::string where;  ///< "shapes[i]"
    LoadResult& r;
    bool ok = true;

    void Error(const std::string& key, const std::string& msg) {
        r.errors.push_back({file, sprite, where + (key.empty() ? "" : "." + key), msg});
        ok = false;
    }
    // Returns `def` after an error as well, so callers can go on with a usable number and test
    // `ok` at the end. The default `lo` doubles as a mark for "no minimum worth naming": the
    // message states a bound only when the caller passed a higher one.
    float Number(const json& s, const char* key, float def, bool required, float lo = -1e6f) {
        if (!s.contains(key)) {
            if (required) Error(key, "missing");
            return def;
        }
        float v = 0;
        if (!Num(s[key], v) || v < lo) {
            Error(key, lo > -1e6f ? fmt::format("expected a number of at least {}", lo) : "expected a number");
            return def;
        }
        return v;
    }
    // The key must exist, because indexing a const json object with a missing key is undefined.
    // Callers pass the key that decided the shape's kind.
    Vec2 At(const json& s, const char* key) {
        Vec2 v;
        if (!Pair(s[key], v)) Error(key, "expected [x, y]");
        return v;
    }
};

const char* const kKinds[] = {"rect", "circle", "ellipse", "star", "polygon", "line", "arc"};
const char* const kPaint[] = {"fill", "gradient", "stroke", "width", "radius", "radii", "inner", "points",
                              "rotation", "closed", "from", "to", "comment"};

}  // namespace

const Polygon& SpriteShape::PointsFor(float pixelsPerUnit, const std::vector<std::uint32_t>** tris) const {
    *tris = &triangles;
    if (curveRadius <= 0 || coarser.empty()) return points;
    // Segments a full turn needs for a chord to stray at most 0.3 px from the curve.
    float r = curveRadius * pixelsPerUnit;
    // A chord over one of n segments strays r * (1 - cos(pi / n)) from the circle; solved for n,
    // this gives `need`. Radius 48 at 1 pixel per unit needs about 28 segments and gets the level
    // of 32; at 10 pixels per unit it needs about 89, more than any coarser level has, and gets
    // the finest. The floor of 0.31 avoids a division by zero for tiny shapes.
    float c = 1.0f - 0.3f / std::max(r, 0.31f);
    float need = kPi / std::acos(std::clamp(c, -1.0f, 1.0f));
    for (const ShapeLevel& lv : coarser)
        if (float(lv.segments) >= need) {
            *tris = &lv.triangles;
            return lv.points;
        }
    return points;
}

LoadResult ParseSpriteFile(const json& doc, const std::string& file, std::vector<SpriteRecipe>& out) {
    LoadResult r;
    if (!doc.is_object()) {
        r.errors.push_back({file, "-", "-", "expected an object of sprite name → recipe"});
        return r;
    }
    // nlohmann::json keeps its objects sorted by key, so recipes come out in name order, not in
    // the order of the file.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& name = it.key();
        const json& rec = it.value();
        if (!rec.is_object()) {
            r.errors.push_back({file, name, "-", "expected a recipe object with \"size\" and \"shapes\""});
            continue;
        }
        SpriteRecipe s;
        s.name = name;
        // The error count on entry tells at the end whether this recipe added any; only if it did
        // not is the recipe handed out.
        std::size_t before = r.errors.size();
        for (auto k = rec.begin(); k != rec.end(); ++k)
            if (k.key() != "size" && k.key() != "slice" && k.key() != "shapes" && k.key() != "comment")
                r.errors.push_back({file, name, k.key(), "unknown key (size, slice, shapes)"});
        if (rec.contains("size") && (!Pair(rec["size"], s.size) || s.size.x <= 0 || s.size.y <= 0))
            r.errors.push_back({file, name, "size", "expected [width, height], both above 0"});
        if (rec.contains("slice")) {
            const json& sl = rec["slice"];
            float v[4];
            bool good = sl.is_array() && sl.size() == 4;
            for (std::size_t i = 0; good && i < 4; ++i) good = Num(sl[i], v[i]) && v[i] >= 0;
            // `good` is tested first because `v` is only partly filled when an entry is bad. The
            // size has to be read before this: borders of 40 on a 120 wide box take 80 and fit, on
            // a 70 wide one they do not.
            if (!good || v[0] + v[2] > s.size.x || v[1] + v[3] > s.size.y)
                r.errors.push_back({file, name, "slice", "expected [left, bottom, right, top], each ≥ 0 and fitting the size"});
            else {
                s.sliced = true;
                s.slice = {v[0], v[1], v[2], v[3]};
            }
        }
        if (!rec.contains("shapes") || !rec["shapes"].is_array()) {
            r.errors.push_back({file, name, "shapes", "expected a list of shapes"});
            continue;
        }
        const json& shapes = rec["shapes"];
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            ShapeReader rd{file, name, fmt::format("shapes[{}]", i), r};
            const json& sh = shapes[i];
            if (!sh.is_object()) {
                rd.Error("", "expected a shape object");
                continue;
            }
            const char* kind = nullptr;
            // With several kinds present the last one in kKinds order is kept. The error has
            // already ruled the shape out, so the choice affects only which further messages
            // appear.
            for (const char* k : kKinds)
                if (sh.contains(k)) {
                    if (kind) rd.Error(k, fmt::format("a shape is one of rect, circle, ...; this one is also \"{}\"", kind));
                    kind = k;
                }
            if (!kind) {
                rd.Error("", "names no shape (rect, circle, ellipse, star, polygon, line, arc)");
                continue;
            }
            for (auto k = sh.begin(); k != sh.end(); ++k) {
                bool known = k.key() == kind;
                for (const char* p : kPaint) known = known || k.key() == p;
                if (!known) rd.Error(k.key(), "unknown key");
            }
            SpriteShape shape;
            std::string k = kind;
            // Curved kinds make their outline for a number of segments per full turn.
            std::function<Polygon(int)> curve;
            if (k == "rect") {
                const json& v = sh["rect"];
                float q[4];
                bool good = v.is_array() && v.size() == 4;
                for (std::size_t j = 0; good && j < 4; ++j) good = Num(v[j], q[j]);
                if (!good || q[2] < 0 || q[3] < 0) rd.Error("rect", "expected [x, y, width, height]");
                float radius = rd.Number(sh, "radius", 0, false, 0);
                shape.convex = true;
                if (radius > 0) {
                    shape.curveRadius = radius;
                    // The values are captured by copy because `q` and `radius` are out of scope
                    // when the levels are built below. Each corner is a quarter turn, so a level
                    // of 16 gives it 4 segments.
                    curve = [=](int turn) { return RectOutline({q[0], q[1]}, {q[2], q[3]}, radius, std::max(1, turn / 4)); };
                } else {
                    shape.points = RectOutline({q[0], q[1]}, {q[2], q[3]}, 0, 0);
                }
            } else if (k == "circle") {
                Vec2 c = rd.At(sh, "circle");
                float radius = rd.Number(sh, "radius", 0, true, 0);
                shape.convex = true;
                shape.curveRadius = radius;
                curve = [=](int turn) { return EllipseOutline(c, {radius, radius}, turn); };
            } else if (k == "ellipse") {
                Vec2 c = rd.At(sh, "ellipse"), radii;
                if (!sh.contains("radii") || !Pair(sh["radii"], radii) || radii.x < 0 || radii.y < 0)
                    rd.Error("radii", "expected [rx, ry], both ≥ 0");
                shape.convex = true;
                // An ellipse is a circle of its larger radius squashed along one axis, so the
                // segments that suffice for that circle suffice here.
                shape.curveRadius = std::max(radii.x, radii.y);
                curve = [=](int turn) { return EllipseOutline(c, radii, turn); };
            } else if (k == "star") {
                Vec2 c = rd.At(sh, "star");
                float outer = rd.Number(sh, "radius", 0, true, 0);
                float inner = rd.Number(sh, "inner", outer * 0.45f, false, 0);
                float n = rd.Number(sh, "points", 5, false, 2);
                if (n != std::floor(n) || n > 64) rd.Error("points", "expected a whole number of tips from 2 to 64");
                shape.points = StarOutline(c, outer, inner, int(n), rd.Number(sh, "rotation", 0, false));
            } else if (k == "polygon") {
                if (!Points(sh["polygon"], shape.points) || shape.points.size() < 3)
                    rd.Error("polygon", "expected at least three [x, y] points");
            } else if (k == "line") {
                if (!Points(sh["line"], shape.points) || shape.points.size() < 2) rd.Error("line", "expected at least two [x, y] points");
                // SpriteShape starts out closed, so a line without the key has to be opened here.
                shape.closed = sh.contains("closed") && sh["closed"].is_boolean() && sh["closed"].get<bool>();
                if (sh.contains("closed") && !sh["closed"].is_boolean()) rd.Error("closed", "expected true or false");
            } else if (k == "arc") {
                Vec2 c = rd.At(sh, "arc");
                float radius = rd.Number(sh, "radius", 0, true, 0);
                float from = rd.Number(sh, "from", 0, true), to = rd.Number(sh, "to", 0, true);
                shape.closed = false;
                shape.curveRadius = radius;
                // The arc gets its share of a full turn: 90 degrees at level 16 makes 4 segments.
                // Very short arcs still get 2, and fabs allows `to` to be below `from`.
                curve = [=](int turn) { return ArcPoints(c, radius, from, to, std::max(2, int(std::ceil(std::fabs(to - from) / 360.0f * float(turn))))); };
            }
            Color col;
            auto colour = [&](const char* key, std::optional<Color>& into) {
                if (!sh.contains(key)) return;
                if (ParseColor(sh[key], col)) into = col;
                else rd.Error(key, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1");
            };
            colour("fill", shape.fill);
            colour("gradient", shape.gradient);
            colour("stroke", shape.stroke);
            // Comes after the stroke is read, since the default width depends on it: 2 with a
            // stroke, 0 without.
            shape.strokeWidth = rd.Number(sh, "width", shape.stroke ? 2.0f : 0.0f, false, 0);
            bool lineLike = k == "line" || k == "arc";
            if (lineLike && shape.fill) rd.Error("fill", "a line or arc is only stroked");
            if (shape.gradient && !shape.fill) rd.Error("gradient", "a gradient needs \"fill\" (its top colour)");
            // Looks at the keys and not at the parsed colours, so a badly written colour is not
            // reported as missing too.
            if (!sh.contains("fill") && !sh.contains("stroke")) rd.Error("", "needs \"fill\" or \"stroke\"");
            if (!rd.ok) continue;
            auto finish = [&](Polygon& pts, std::vector<std::uint32_t>& tris) {
                // Turns clockwise outlines around, so data may list points in either direction.
                // This has to happen before the triangulation, whose indices would otherwise point
                // at the wrong corners.
                if (shape.closed && SignedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());
                if (shape.closed && !shape.convex && shape.fill) tris = Triangulate(pts);
            };
            if (curve) {
                // kLevels must rise, since PointsFor takes the first level that is fine enough.
                // The last one, 96, is moved into the shape itself, which leaves 16, 32 and 64 in
                // `coarser`.
                for (int turn : kLevels) {
                    ShapeLevel lv{curve(turn), {}, turn};
                    finish(lv.points, lv.triangles);
                    shape.coarser.push_back(std::move(lv));
                }
                shape.points = std::move(shape.coarser.back().points);
                shape.triangles = std::move(shape.coarser.back().triangles);
                shape.coarser.pop_back();
            } else {
                // Must run before finish, which triangulates only what is not convex.
                if (shape.closed && !shape.convex && shape.fill) shape.convex = IsConvex(shape.points);
                finish(shape.points, shape.triangles);
            }
            // Starts from a real point, not from 0, so a shape that lies wholly above the origin
            // gets its true lower edge. The stroke's width is not counted.
            shape.minY = shape.maxY = shape.points.empty() ? 0 : shape.points[0].y;
            for (Vec2 p : shape.points) {
                shape.minY = std::min(shape.minY, p.y);
                shape.maxY = std::max(shape.maxY, p.y);
            }
            s.shapes.push_back(std::move(shape));
        }
        if (r.errors.size() == before) out.push_back(std::move(s));
    }
    return r;
}

}  // namespace engine::ui

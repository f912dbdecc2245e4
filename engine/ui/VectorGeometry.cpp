/*
 * Builds 2D outlines as point lists and partial fills as convex regions made of half-planes, then
 * cuts outlines by those regions and splits them into triangles. A fill that is neither empty nor
 * full holds one or two convex parts, and the clipping functions take one such part at a time.
 * Filled shapes go through the polygon clip, while strokes go through the polyline clip, which may
 * return several pieces. The functions share no state and leave their input outlines unchanged.
 */
#include "engine/ui/VectorGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 Dir(float deg) { return {std::cos(deg * kDegToRad), std::sin(deg * kDegToRad)}; }

/// Counter-clockwise wedge from `fromDeg` spanning `spanDeg` ∈ (0, 180].
ConvexRegion Wedge(Vec2 c, float fromDeg, float spanDeg) {
    // The region lies left of the start ray and right of the end ray, hence the negated second
    // direction. Beyond 180 degrees the intersection would shrink: 270 from angle 0 would keep
    // only 90 to 180.
    ConvexRegion r;
    r.planes.push_back({c, Dir(fromDeg)});
    r.planes.push_back({c, Dir(fromDeg + spanDeg) * -1.0f});
    return r;
}

}  // namespace

FillRegion LinearFill(Vec2 lo, Vec2 hi, bool vertical, bool fromHigh, float amount) {
    // Written as a negation so that a NaN amount also gives an empty fill.
    if (!(amount > 0)) return FillRegion::None();
    if (amount >= 1) return FillRegion::All();
    FillRegion f{false, {}};
    ConvexRegion r;
    if (!vertical) {
        // With x from 0 to 200 and amount 0.25, the edge is at 50 when filling from the low side
        // and at 150 from the high side.
        float x = fromHigh ? hi.x - amount * (hi.x - lo.x) : lo.x + amount * (hi.x - lo.x);
        // Inside = left of the direction: (0, 1) keeps x ≤ X, (0, −1) keeps x ≥ X.
        r.planes.push_back({{x, 0}, fromHigh ? Vec2{0, -1} : Vec2{0, 1}});
    } else {
        float y = fromHigh ? hi.y - amount * (hi.y - lo.y) : lo.y + amount * (hi.y - lo.y);
        // (1, 0) keeps y ≥ Y, (−1, 0) keeps y ≤ Y.
        r.planes.push_back({{0, y}, fromHigh ? Vec2{1, 0} : Vec2{-1, 0}});
    }
    f.parts.push_back(std::move(r));
    return f;
}

FillRegion RadialFill(Vec2 centre, float startDeg, bool clockwise, float amount) {
    if (!(amount > 0)) return FillRegion::None();
    if (amount >= 1) return FillRegion::All();
    float sweep = amount * 360.0f;
    // A clockwise sweep from a0 is the counter-clockwise wedge that ends at a0.
    float from = clockwise ? startDeg - sweep : startDeg;
    FillRegion f{false, {}};
    if (sweep <= 180.0f) {
        f.parts.push_back(Wedge(centre, from, sweep));
    } else {
        // More than half a turn is not convex, so it becomes two wedges that meet at the half
        // turn. Amount 0.75 clockwise from 90 gives from = -180, then wedges -180 to 0 and 0 to
        // 90.
        f.parts.push_back(Wedge(centre, from, 180.0f));
        f.parts.push_back(Wedge(centre, from + 180.0f, sweep - 180.0f));
    }
    return f;
}

Polygon RectOutline(Vec2 min, Vec2 size, float radius, int segmentsPerCorner) {
    // Capping at half the shorter side keeps neighbouring corner arcs from overlapping.
    float r = std::clamp(radius, 0.0f, std::min(size.x, size.y) * 0.5f);
    if (r <= 0 || segmentsPerCorner < 1)
        return {min, {min.x + size.x, min.y}, {min.x + size.x, min.y + size.y}, {min.x, min.y + size.y}};
    Polygon p;
    Vec2 centres[4] = {{min.x + size.x - r, min.y + r}, {min.x + size.x - r, min.y + size.y - r},
                       {min.x + r, min.y + size.y - r}, {min.x + r, min.y + r}};
    // Corners counter-clockwise from the bottom-right one, each a quarter turn.
    for (int c = 0; c < 4; ++c) {
        float a0 = -90.0f + 90.0f * float(c);
        // Both ends of the arc are included, so 4 segments give 5 points per corner and 20 in all;
        // the straight sides are the gaps between corners.
        for (int i = 0; i <= segmentsPerCorner; ++i) {
            Vec2 d = Dir(a0 + 90.0f * float(i) / float(segmentsPerCorner));
            p.push_back(centres[c] + d * r);
        }
    }
    return p;
}

Polygon EllipseOutline(Vec2 c, Vec2 radii, int segments) {
    Polygon p;
    segments = std::max(segments, 3);
    // Stops short of 360 degrees, because the outline closes implicitly and a repeated first point
    // would add a zero-length edge.
    for (int i = 0; i < segments; ++i) {
        Vec2 d = Dir(360.0f * float(i) / float(segments));
        p.push_back({c.x + d.x * radii.x, c.y + d.y * radii.y});
    }
    return p;
}

Polygon StarOutline(Vec2 c, float outer, float inner, int points, float rotationDeg) {
    Polygon p;
    points = std::max(points, 2);
    for (int i = 0; i < points * 2; ++i) {
        // Outer and inner vertices alternate every 180 / points degrees, starting with an outer
        // one towards +y: 5 points means steps of 36 degrees.
        float a = 90.0f + rotationDeg + 180.0f * float(i) / float(points);
        p.push_back(c + Dir(a) * (i % 2 == 0 ? outer : inner));
    }
    return p;
}

Polygon ArcPoints(Vec2 c, float radius, float fromDeg, float toDeg, int segments) {
    Polygon p;
    segments = std::max(segments, 1);
    // Includes both end angles, giving segments + 1 points; the arc runs clockwise when toDeg is
    // below fromDeg.
    for (int i = 0; i <= segments; ++i) p.push_back(c + Dir(fromDeg + (toDeg - fromDeg) * float(i) / float(segments)) * radius);
    return p;
}

// Twice the enclosed area, positive for counter-clockwise outlines; the triangulation uses only
// its sign.
float SignedArea2(const Polygon& p) {
    float a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += Cross(p[i], p[(i + 1) % n]);
    return a;
}

bool IsConvex(const Polygon& p) {
    if (p.size() < 3) return false;
    int sign = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        float c = Cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
        // Nearly straight or repeated points have no usable turn direction and must not decide the
        // result. An outline with nothing but such points ends with sign 0 and counts as not
        // convex.
        if (std::fabs(c) < 1e-9f) continue;
        int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return sign != 0;
}

std::vector<std::uint32_t> Triangulate(const Polygon& p) {
    std::vector<std::uint32_t> out;
    std::size_t n = p.size();
    if (n < 3) return out;
    std::vector<std::uint32_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = std::uint32_t(i);
    // The ear test expects counter-clockwise order. Reversing the indices rather than the points
    // keeps the output valid for the caller's own vertex array.
    if (SignedArea2(p) < 0) std::reverse(idx.begin(), idx.end());
    auto inTriangle = [](Vec2 a, Vec2 b, Vec2 c, Vec2 q) {
        return Cross(b - a, q - a) >= 0 && Cross(c - b, q - b) >= 0 && Cross(a - c, q - c) >= 0;
    };
    std::size_t guard = 0;
    // Each pass removes one index, by clipping an ear or by the fallback below, so n - 3 passes
    // are enough; a simple outline gives n - 2 triangles.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (std::size_t i = 0, m = idx.size(); i < m; ++i) {
            std::uint32_t ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            Vec2 a = p[ia], b = p[ib], c = p[ic];
            if (Cross(b - a, c - b) <= 0) continue;  // reflex or flat: not an ear
            bool empty = true;
            for (std::uint32_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (inTriangle(a, b, c, p[j])) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-touching or flat leftovers: drop a flat vertex and go on.
            idx.erase(idx.begin());
        }
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

Polygon Clip(const Polygon& subject, const ConvexRegion& region) {
    Polygon cur = subject;
    // Each plane cuts what the previous one left, so the result lies inside all of them, and is
    // empty once nothing remains.
    for (const HalfPlane& h : region.planes) {
        if (cur.empty()) break;
        Polygon next;
        for (std::size_t i = 0, n = cur.size(); i < n; ++i) {
            Vec2 a = cur[i], b = cur[(i + 1) % n];
            bool ia = h.Inside(a), ib = h.Inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) {
                float fa = Cross(h.dir, a - h.origin), fb = Cross(h.dir, b - h.origin);
                // The cross products are proportional to the signed distances from the line, so 3
                // and -1 put the crossing at t = 0.75.
                float t = fa / (fa - fb);
                next.push_back(a + (b - a) * t);
            }
        }
        cur.swap(next);
    }
    return cur;
}

std::vector<Polygon> ClipPolyline(const Polygon& line, bool closed, const ConvexRegion& region) {
    std::vector<Polygon> runs;
    std::size_t n = line.size();
    if (n < 2) return runs;
    std::size_t segs = closed ? n : n - 1;
    bool open = false;  // the last run ends where the previous segment ended
    for (std::size_t i = 0; i < segs; ++i) {
        Vec2 a = line[i], b = line[(i + 1) % n];
        // The kept part of the segment, narrowed by each plane. Values -1 and 3 raise t0 to 0.25,
        // and 1 and -1 on another plane lower t1 to 0.5, leaving the second quarter.
        float t0 = 0, t1 = 1;
        for (const HalfPlane& h : region.planes) {
            float fa = Cross(h.dir, a - h.origin), fb = Cross(h.dir, b - h.origin);
            // Wholly outside one plane: an inverted interval makes the check after the loop drop
            // the segment.
            if (fa < 0 && fb < 0) { t0 = 1; t1 = 0; break; }
            if (fa < 0) t0 = std::max(t0, fa / (fa - fb));
            else if (fb < 0) t1 = std::min(t1, fa / (fa - fb));
        }
        if (t0 > t1) {
            open = false;
            continue;
        }
        Vec2 p0 = a + (b - a) * t0, p1 = a + (b - a) * t1;
        // The exact comparisons work because t0 and t1 keep their initial 0 and 1 unless a plane
        // cuts the segment. An uncut start after an open run is already stored as that run's last
        // point.
        if (open && t0 == 0) runs.back().push_back(p1);
        else runs.push_back({p0, p1});
        open = t1 == 1;
    }
    // A closed outline wholly inside comes out as one run that ends where it started.
    if (closed && runs.size() > 1 && open && runs.front().front() == line[0]) {
        // The visible part passes through the starting vertex, so its two halves are joined to
        // avoid a break in the stroke there. Runs P0 A and B P0 become B P0 A, with the shared
        // point kept once.
        Polygon& last = runs.back();
        last.insert(last.end(), runs.front().begin() + 1, runs.front().end());
        runs.erase(runs.begin());
    }
    return runs;
}

}  // namespace engine::ui

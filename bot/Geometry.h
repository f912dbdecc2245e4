#pragma once
// Plane geometry for the pilot: the level seen from above, x to the right and y standing
// for the world's +Z (up the screen). Metres throughout.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace bot {

using engine::Vec2;

inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
/// z of the 3D cross product: > 0 when b lies counter-clockwise of a.
inline float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec2 v) { return v.length(); }
inline float Distance(Vec2 a, Vec2 b) { return (a - b).length(); }
/// Unit vector, or zero for a vector shorter than 1e-6.
inline Vec2 Normalized(Vec2 v) {
    const float l = v.length();
    return l > 1e-6f ? v / l : Vec2{};
}
/// v turned a quarter counter-clockwise.
inline Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }
inline Vec2 Rotated(Vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

/// A box seen from above: centre, the unit axis of its first extent, and half extents
/// (along the axis, across it).
struct Rect {
    Vec2 centre;
    Vec2 axis{1, 0};
    Vec2 half{0.5f, 0.5f};

    Vec2 across() const { return Perp(axis); }
    /// In the box's own frame (along, across).
    Vec2 Local(Vec2 p) const {
        const Vec2 d = p - centre;
        return {Dot(d, axis), Dot(d, across())};
    }
    Vec2 World(Vec2 local) const { return centre + axis * local.x + across() * local.y; }
    /// The nearest point of the box (itself when inside).
    Vec2 Closest(Vec2 p) const {
        const Vec2 l = Local(p);
        return World({std::clamp(l.x, -half.x, half.x), std::clamp(l.y, -half.y, half.y)});
    }
    /// Distance from the box's outline, negative inside.
    float SignedDistance(Vec2 p) const {
        const Vec2 l = Local(p);
        const float dx = std::abs(l.x) - half.x, dy = std::abs(l.y) - half.y;
        const float outside = Vec2{std::max(dx, 0.0f), std::max(dy, 0.0f)}.length();
        return outside > 0 ? outside : std::max(dx, dy);
    }
    /// The same box grown by `margin` on every side.
    Rect Inflated(float margin) const { return {centre, axis, {half.x + margin, half.y + margin}}; }
    /// Outward unit normal of the side nearest to p.
    Vec2 OutwardNormal(Vec2 p) const {
        const Vec2 l = Local(p);
        const float dx = std::abs(l.x) - half.x, dy = std::abs(l.y) - half.y;
        if (dx > 0 && dy > 0) return Normalized(p - Closest(p));
        return dx > dy ? axis * (l.x < 0 ? -1.0f : 1.0f) : across() * (l.y < 0 ? -1.0f : 1.0f);
    }
};

/// Distance from p to the segment a–b.
inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float l2 = Dot(ab, ab);
    const float t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
    return Distance(p, a + ab * t);
}

}  // namespace bot

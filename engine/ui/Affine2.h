#pragma once
// A 2D affine map (x' = a·x + c·y + tx, y' = b·x + d·y + ty): a UI element's local units to
// canvas units, taken from the x/y part of its Transform chain.
#include <cmath>

#include "engine/core/Math.h"

namespace engine::ui {

struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 From(const Mat4& m) { return {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[3][0], m.m[3][1]}; }
    static Affine2 ScaleAbout(Vec2 p, float s) { return {s, 0, 0, s, p.x - p.x * s, p.y - p.y * s}; }

    Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// This map after `o` (o first).
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float scaleX() const { return std::sqrt(a * a + b * b); }
    float scaleY() const { return std::sqrt(c * c + d * d); }
    /// Mean linear scale (square root of the area factor).
    float scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    /// Turn of the x axis, degrees counter-clockwise.
    float angleDeg() const { return std::atan2(b, a) * kRadToDeg; }
};

}  // namespace engine::ui

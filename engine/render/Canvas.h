#pragma once
// The canvas: the 1080×1920 portrait reference area that screen-space positions are expressed
// in, shared by the camera projections and the UI.
//
// Exact mapping, for a drawable of W×H pixels (origin bottom-left, as GL has it):
//   scale  s  = min(W / 1080, H / 1920)          the whole canvas fits, aspect kept
//   offset ox = (W - 1080·s) / 2, oy = (H - 1920·s) / 2
//   drawable pixel = (ox + cx·s, oy + cy·s) for canvas point (cx, cy)
// Canvas (0, 0) is the bottom-left corner of the fitted area and (1080, 1920) its top-right.
// When the drawable's aspect differs from 9:16 the canvas is centred with bars on two sides
// (left/right for a wider window, top/bottom for a taller one). The 3D picture still fills
// the whole drawable, so a point in a bar has a canvas coordinate below 0 or above the
// reference size.
#include "engine/core/Math.h"

namespace engine {

inline constexpr float kCanvasWidth = 1080.0f;
inline constexpr float kCanvasHeight = 1920.0f;

struct CanvasMapping {
    float scale = 1;     ///< drawable pixels per canvas unit
    Vec2 offset;         ///< drawable pixel of canvas (0, 0)
    float drawableWidth = kCanvasWidth, drawableHeight = kCanvasHeight;

    /// The mapping for a drawable of this size in pixels; sizes below 1 count as 1.
    static CanvasMapping ForDrawable(float width, float height);

    Vec2 ToDrawable(Vec2 canvas) const { return offset + canvas * scale; }
    Vec2 ToCanvas(Vec2 drawable) const { return (drawable - offset) / scale; }

    /// Converts a point in window coordinates (screen points, origin top-left: SDL's mouse and
    /// touch positions) of a window of the given size into canvas units.
    Vec2 WindowToCanvas(Vec2 windowPoint, float windowWidth, float windowHeight) const;
};

}  // namespace engine

/*
 * Fits the portrait canvas into a drawable and carries window points through drawable pixels into
 * canvas units.
 */
#include "engine/render/Canvas.h"

namespace engine {

CanvasMapping CanvasMapping::ForDrawable(float width, float height) {
    CanvasMapping m;
    m.drawableWidth = std::max(width, 1.0f);
    m.drawableHeight = std::max(height, 1.0f);
    // A 2160 × 1920 drawable gives min(2, 1) = 1 and an offset of (540, 0).
    m.scale = std::min(m.drawableWidth / kCanvasWidth, m.drawableHeight / kCanvasHeight);
    m.offset = {(m.drawableWidth - kCanvasWidth * m.scale) * 0.5f,
                (m.drawableHeight - kCanvasHeight * m.scale) * 0.5f};
    return m;
}

Vec2 CanvasMapping::WindowToCanvas(Vec2 p, float windowWidth, float windowHeight) const {
    // High-DPI: the drawable has more pixels than the window has points.
    float sx = drawableWidth / std::max(windowWidth, 1.0f);
    float sy = drawableHeight / std::max(windowHeight, 1.0f);
    // Window y runs down and drawable y runs up, hence the flip.
    return ToCanvas({p.x * sx, drawableHeight - p.y * sy});
}

}  // namespace engine

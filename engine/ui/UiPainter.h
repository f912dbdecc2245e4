#pragma once
// Draws UI elements into one of ImGui's draw lists: vector sprites (tessellated recipes,
// fill-amount clipping, anti-aliased edges) and text. Coordinates come in as element-local
// units with the element's Affine2 to canvas units; the canvas mapping takes them to drawable
// pixels (ImGui's are from the top-left, the canvas's from the bottom-left).
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Canvas.h"
#include "engine/ui/Affine2.h"
#include "engine/ui/VectorGeometry.h"

struct ImDrawList;

namespace engine::ui {

class FontAtlas;
class SpriteLibrary;
struct SpriteRecipe;
class Image;
class Text;

/// How a string is set: Text's fields, for strings that are not Text components.
struct TextStyle {
    float fontSize = 40;  ///< canvas units
    int alignment = 4;    ///< TextAnchor: row × 3 + column, 4 = middle centre
    Color color;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;
    bool wrap = true;
    bool bestFit = false;
    float lineSpacing = 1;
};

/// The drawable-pixel box of an element (for clipping children), top-left origin.
struct PixelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class UiPainter {
public:
    UiPainter(ImDrawList& list, const CanvasMapping& mapping, FontAtlas* font, const SpriteLibrary& sprites);

    void DrawImage(const Image& image, const Affine2& world, Vec2 rectMin, Vec2 rectSize);
    void DrawText(Text& text, const Affine2& world, Vec2 rectMin, Vec2 rectSize);
    /// Filters the text to the atlas's characters (cached on the Text), queuing the ones the
    /// atlas lacks for its next rebuild.
    static void PrepareText(FontAtlas& font, Text& text);
    /// A string already filtered to the atlas's characters (FontAtlas::Filter).
    void DrawString(const std::string& shown, const TextStyle& style, const Affine2& world, Vec2 rectMin, Vec2 rectSize);
    FontAtlas* font() const { return font_; }
    const SpriteLibrary& sprites() const { return sprites_; }
    /// A recipe (null: a plain rectangle) drawn into the box; `fill` in local units.
    void DrawSprite(const SpriteRecipe* recipe, Color tint, const Affine2& world, Vec2 rectMin, Vec2 rectSize,
                    bool preserveAspect, const FillRegion& fill);

    /// Drawable-pixel bounds of a rectangle (what a scroll viewport clips its children to).
    PixelBox Bounds(const Affine2& world, Vec2 rectMin, Vec2 rectSize) const;
    void PushClip(const PixelBox& box);
    void PopClip();

    /// Unknown sprite names met while drawing (reported once by the caller).
    const std::string& missingSprite() const { return missingSprite_; }

private:
    struct Vtx;
    Vec2 ToPixels(Vec2 canvas) const;
    void FillConvex(const Polygon& local, const Affine2& toCanvas, Color top, Color bottom, float y0, float y1, bool gradient);
    void FillTriangles(const Polygon& pts, const std::vector<std::uint32_t>& tris, const Affine2& toCanvas,
                       Color top, Color bottom, float y0, float y1);
    void Contour(const Polygon& local, bool closed, const Affine2& toCanvas, Color c, float thicknessPx);

    ImDrawList& list_;
    CanvasMapping map_;
    FontAtlas* font_;
    const SpriteLibrary& sprites_;
    std::string missingSprite_;
    // Scratch space reused from shape to shape (a frame draws thousands of them).
    Polygon local_, clip_;
    std::vector<std::uint32_t> fan_;
};

}  // namespace engine::ui

/*
 * Turns sprites, images and text into vertices in one ImGui draw list. A sprite's points go from
 * design units through a DesignMap into the element's rectangle, then through the element's
 * Affine2 to canvas units, and ToPixels brings them to ImGui's top-left pixels. Shapes are filled
 * as a convex polygon or as triangles, cut first to the fill region when only part of the image
 * shows. Text is laid out unrotated in pixels and its finished vertices are turned afterwards. The
 * scratch buffers are shared between calls, so their contents have to be used before the next
 * shape is built.
 */
#include "engine/ui/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/ui/FontAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

// Red lands in the lowest byte and alpha in the highest. Channels are clamped before the
// conversion, so an over-bright value cannot spill into its neighbour, and the added 0.5 rounds:
// 0.5 gives 127.5 + 0.5 = 128.
ImU32 Pack(Color c) {
    auto ch = [](float v) { return ImU32(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(c.a) << 24);
}

/// Points handed to ImGui, reused from call to call (the UI draws on one thread).
ImVec2* PixelScratch(std::size_t n) {
    // The buffer grows but never shrinks, and the next call hands out the same memory. A caller
    // must pass its points to ImGui before anything else asks for scratch space.
    static ImVector<ImVec2> scratch;
    if (scratch.Size < int(n)) scratch.resize(int(n));
    return scratch.Data;
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

/// Design units → element-local units for one axis of a sliced sprite: the borders keep
/// `k` local units per design unit, the middle takes what is left.
float SliceAxis(float v, float design, float lo, float hi, float boxMin, float boxSize, float k) {
    // With a design of 100, borders of 20, a box of 200 and k = 1, v = 10 lands at 10, v = 90 at
    // 190, and v = 50 at 20 + 30/60 × 160 = 100.
    if (v <= lo) return boxMin + v * k;
    if (v >= design - hi) return boxMin + boxSize - (design - v) * k;
    float midDesign = design - lo - hi, midLocal = boxSize - (lo + hi) * k;
    return boxMin + lo * k + (midDesign > 0 ? (v - lo) / midDesign * midLocal : 0.0f);
}

/// How a recipe's design box lands in the element's rectangle.
struct DesignMap {
    // The 1×1 default serves an image without a recipe and also keeps the divisions below defined.
    Vec2 designSize{1, 1};
    Vec2 boxMin, boxSize;
    bool sliced = false;
    // Border widths in design units: x and z are the low and high side of the horizontal axis, y
    // and w those of the vertical one.
    Vec4 slice;
    float k = 1;  ///< local units per design unit at the borders (sliced) or on average

    Vec2 operator()(Vec2 p) const {
        if (sliced)
            return {SliceAxis(p.x, designSize.x, slice.x, slice.z, boxMin.x, boxSize.x, k),
                    SliceAxis(p.y, designSize.y, slice.y, slice.w, boxMin.y, boxSize.y, k)};
        return {boxMin.x + p.x / designSize.x * boxSize.x, boxMin.y + p.y / designSize.y * boxSize.y};
    }
};

// Keeping the aspect wins over slicing: a sliced recipe drawn with preserveAspect is scaled
// evenly, borders included. Without either, the two axes stretch independently.
DesignMap MapFor(const SpriteRecipe* r, Vec2 rectMin, Vec2 rectSize, bool preserveAspect) {
    DesignMap m;
    m.designSize = r ? r->size : Vec2{1, 1};
    m.boxMin = rectMin;
    m.boxSize = rectSize;
    if (r && preserveAspect && m.designSize.x > 0 && m.designSize.y > 0) {
        // The tighter axis decides. A 100×50 design in a 200×200 rectangle gets f = min(2, 4) = 2,
        // so the box is 200×100 and is centred with an offset of (0, 50).
        float f = std::min(rectSize.x / m.designSize.x, rectSize.y / m.designSize.y);
        m.boxSize = m.designSize * f;
        m.boxMin = rectMin + (rectSize - m.boxSize) * 0.5f;
        m.k = f;
        return m;
    }
    if (r && r->sliced) {
        m.sliced = true;
        m.slice = r->slice;
        // The ratio of the available length to both borders together. Borders of 30 + 30 in a
        // width of 40 give 0.67, so they shrink until they just meet. An axis without borders puts
        // no limit on k.
        float kx = r->slice.x + r->slice.z > 0 ? rectSize.x / (r->slice.x + r->slice.z) : 1.0f;
        float ky = r->slice.y + r->slice.w > 0 ? rectSize.y / (r->slice.y + r->slice.w) : 1.0f;
        // Both axes shrink together so rounded corners stay round.
        m.k = std::max(0.0f, std::min({1.0f, kx, ky}));
        return m;
    }
    // A stretched sprite has no single scale, so the mean of the two axes stands in for
    // tessellation detail and stroke width.
    m.k = 0.5f * (rectSize.x / m.designSize.x + rectSize.y / m.designSize.y);
    return m;
}

}  // namespace

// The mapping is copied, but the draw list and the sprite library are held by reference and must
// outlive the painter. The font may be null, in which case text calls return without drawing.
UiPainter::UiPainter(ImDrawList& list, const CanvasMapping& mapping, FontAtlas* font, const SpriteLibrary& sprites)
    : list_(list), map_(mapping), font_(font), sprites_(sprites) {}

Vec2 UiPainter::ToPixels(Vec2 c) const {
    Vec2 d = map_.ToDrawable(c);
    // Flips the vertical axis: canvas and drawable y grow upwards, ImGui's y grows downwards.
    return {d.x, map_.drawableHeight - d.y};
}

// The box is aligned to the screen axes, so for a rotated rectangle it is larger than the
// rectangle itself.
PixelBox UiPainter::Bounds(const Affine2& world, Vec2 mn, Vec2 sz) const {
    Vec2 corners[4] = {mn, {mn.x, mn.y + sz.y}, mn + sz, {mn.x + sz.x, mn.y}};
    // Starts inside out, so the first corner replaces all four limits.
    PixelBox b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (Vec2 c : corners) {
        Vec2 p = ToPixels(world(c));
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// The last argument intersects the box with the clip already in force, so a nested area cannot
// show outside its parent. Each push needs a matching PopClip.
void UiPainter::PushClip(const PixelBox& b) { list_.PushClipRect({b.x0, b.y0}, {b.x1, b.y1}, true); }
void UiPainter::PopClip() { list_.PopClipRect(); }

// y0 and y1 are the local heights of the bottom and top colour and matter only for a gradient. A
// gradient needs a colour per vertex, which ImGui's convex fill does not take, so that case goes
// through FillTriangles.
void UiPainter::FillConvex(const Polygon& local, const Affine2& w, Color top, Color bottom, float y0, float y1, bool gradient) {
    if (local.size() < 3) return;
    if (!gradient) {
        // One colour: ImGui's own fill, with its anti-aliased fringe.
        ImVec2* px = PixelScratch(local.size());
        for (std::size_t i = 0; i < local.size(); ++i) {
            Vec2 p = ToPixels(w(local[i]));
            px[i] = {p.x, p.y};
        }
        list_.AddConvexPolyFilled(px, int(local.size()), Pack(top));
        return;
    }
    fan_.clear();
    // A fan around point 0, correct only for convex outlines. Five points give (0,1,2), (0,2,3)
    // and (0,3,4).
    for (std::uint32_t i = 1; i + 1 < local.size(); ++i) fan_.insert(fan_.end(), {0u, i, i + 1});
    FillTriangles(local, fan_, w, top, bottom, y0, y1);
    // The raw triangles have no anti-aliased fringe, so a one-pixel line in the middle colour
    // softens the edge.
    Contour(local, true, w, Lerp(bottom, top, 0.5f), 1.0f);
}

void UiPainter::FillTriangles(const Polygon& pts, const std::vector<std::uint32_t>& tris, const Affine2& w, Color top,
                              Color bottom, float y0, float y1) {
    if (tris.empty() || pts.empty()) return;
    // The counts reserved here must equal what the two loops write, or the draw list's buffers and
    // indices go out of step.
    list_.PrimReserve(int(tris.size()), int(pts.size()));
    // Points every vertex at a white texel of the font texture, so the vertex colour comes out
    // unchanged.
    ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // Has to be read after PrimReserve, which may restart the numbering for 16-bit indices, and
    // before PrimWriteVtx, which advances it.
    auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
    float span = y1 - y0;
    for (Vec2 p : pts) {
        // 0 at y0 is the bottom colour and 1 at y1 the top one: with y0 = 10 and y1 = 30, a point
        // at 15 gets 0.25. A shape without height takes the top colour.
        float t = span > 1e-6f ? std::clamp((p.y - y0) / span, 0.0f, 1.0f) : 1.0f;
        Vec2 q = ToPixels(w(p));
        list_.PrimWriteVtx({q.x, q.y}, uv, Pack(Lerp(bottom, top, t)));
    }
    for (std::uint32_t i : tris) list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

// The thickness is already in drawable pixels and is not scaled by the transform, so callers
// convert it first.
void UiPainter::Contour(const Polygon& local, bool closed, const Affine2& w, Color c, float thicknessPx) {
    if (local.size() < 2 || c.a <= 0 || thicknessPx <= 0) return;
    ImVec2* px = PixelScratch(local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        Vec2 p = ToPixels(w(local[i]));
        px[i] = {p.x, p.y};
    }
    list_.AddPolyline(px, int(local.size()), Pack(c), closed ? ImDrawFlags_Closed : ImDrawFlags_None, thicknessPx);
}

void UiPainter::DrawSprite(const SpriteRecipe* r, Color tint, const Affine2& world, Vec2 rectMin, Vec2 rectSize,
                           bool preserveAspect, const FillRegion& fill) {
    // An empty fill region, as opposed to one that covers everything, shows nothing at all.
    if (tint.a <= 0 || (!fill.everything && fill.parts.empty())) return;
    DesignMap m = MapFor(r, rectMin, rectSize, preserveAspect);
    float px = world.scale() * map_.scale;  // drawable pixels per local unit
    // Calls `f` with each part of `poly` the fill shows (the polygon itself when all of it).
    auto forClipped = [&](const Polygon& poly, auto&& f) {
        if (fill.everything) {
            f(poly);
            return;
        }
        for (const auto& part : fill.parts) {
            // The result lives in clip_ and is overwritten by the next part, so `f` has to finish
            // with it before it returns. A cut with fewer than three points has no area.
            clip_ = Clip(poly, part);
            if (clip_.size() >= 3) f(clip_);
        }
    };
    if (!r) {
        // No sprite: the rectangle itself in the image's colour.
        Polygon box = RectOutline(rectMin, rectSize, 0, 0);
        forClipped(box, [&](const Polygon& p) { FillConvex(p, world, tint, tint, 0, 0, false); });
        return;
    }
    for (const SpriteShape& s : r->shapes) {
        const std::vector<std::uint32_t>* tris = nullptr;
        // The scale passed is pixels per design unit, local units per design unit times pixels per
        // local unit, so curves can be tessellated to suit their size on screen.
        const Polygon& design = s.PointsFor(m.k * px, &tris);
        local_.resize(design.size());
        // Points keep their order, which keeps the indices in `tris` valid for the mapped copy.
        for (std::size_t i = 0; i < design.size(); ++i) local_[i] = m(design[i]);
        const Polygon& local = local_;
        // The gradient's ends go through the same map as the points, so the colours follow a
        // stretched or sliced shape. They stay those of the whole shape when it is clipped.
        float y0 = m({0, s.minY}).y, y1 = m({0, s.maxY}).y;
        if (s.fill && s.closed) {
            Color top = Mul(*s.fill, tint), bottom = s.gradient ? Mul(*s.gradient, tint) : top;
            if (s.convex) {
                forClipped(local, [&](const Polygon& p) { FillConvex(p, world, top, bottom, y0, y1, bool(s.gradient)); });
            } else {
                if (fill.everything) {
                    FillTriangles(local, *tris, world, top, bottom, y0, y1);
                } else {
                    // A concave outline is cut triangle by triangle, since the fan that refills
                    // each piece needs it to be convex.
                    for (std::size_t t = 0; t + 2 < tris->size(); t += 3) {
                        Polygon tri{local[(*tris)[t]], local[(*tris)[t + 1]], local[(*tris)[t + 2]]};
                        forClipped(tri, [&](const Polygon& p) {
                            fan_.clear();
                            for (std::uint32_t i = 1; i + 1 < p.size(); ++i) fan_.insert(fan_.end(), {0u, i, i + 1});
                            FillTriangles(p, fan_, world, top, bottom, y0, y1);
                        });
                    }
                }
                // The triangles have hard edges: a one-pixel anti-aliased rim smooths them.
                forClipped(local, [&](const Polygon& p) { Contour(p, true, world, Lerp(bottom, top, 0.5f), 1.0f); });
            }
        }
        if (s.stroke && s.strokeWidth > 0) {
            Color c = Mul(*s.stroke, tint);
            // Strokes never get thinner than a pixel: a width of 2 at k = 1 and 0.25 pixels per
            // unit would be 0.5 and becomes 1.
            float thick = std::max(1.0f, s.strokeWidth * m.k * px);
            if (fill.everything) {
                Contour(local, s.closed, world, c, thick);
            } else {
                // Cutting an outline leaves open runs. They are drawn unclosed, so no stroke
                // appears along the edge of the fill.
                for (const auto& part : fill.parts)
                    for (const Polygon& run : ClipPolyline(local, s.closed, part)) Contour(run, false, world, c, thick);
            }
        }
    }
}

void UiPainter::DrawImage(const Image& image, const Affine2& world, Vec2 rectMin, Vec2 rectSize) {
    const SpriteRecipe* r = nullptr;
    if (image.sprite) {
        r = sprites_.Find(image.sprite.name);
        // A named sprite without a recipe draws nothing, and its name is kept for the caller to
        // report. An image with no sprite name instead goes on as a plain rectangle.
        if (!r) {
            missingSprite_ = image.sprite.name;
            return;
        }
    }
    // The fill grows over the box the sprite is drawn in.
    DesignMap m = MapFor(r, rectMin, rectSize, image.preserveAspect);
    // With preserveAspect this box can be smaller than the rectangle. Measuring the fill over the
    // rectangle would spend part of the amount on empty margins.
    Vec2 lo = m.boxMin, hi = m.boxMin + m.boxSize;
    FillRegion fill = FillRegion::All();
    float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    switch (image.fillMethod) {
        case FillMethod::None: break;
        case FillMethod::Horizontal: fill = LinearFill(lo, hi, false, image.fillOrigin == 1, amount); break;
        case FillMethod::Vertical: fill = LinearFill(lo, hi, true, image.fillOrigin == 1, amount); break;
        case FillMethod::Radial: {
            static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            // Origins outside 0 to 3 are clamped rather than indexing past the table, so 7 starts
            // at 180 degrees like 3.
            fill = RadialFill((lo + hi) * 0.5f, kStart[std::clamp(image.fillOrigin, 0, 3)], image.fillClockwise, amount);
            break;
        }
    }
    DrawSprite(r, image.drawnColor(), world, rectMin, rectSize, image.preserveAspect, fill);
}

void UiPainter::PrepareText(FontAtlas& font, Text& text) {
    // The filtered copy depends on both the string and the atlas's character set, so a new atlas
    // generation makes it stale even when the text has not changed.
    if (text.shownFor_ != text.text || text.shownGeneration_ != font.generation()) {
        font.Filter(text.text, text.shown_);
        text.shownFor_ = text.text;
        text.shownGeneration_ = font.generation();
    }
}

void UiPainter::DrawText(Text& text, const Affine2& world, Vec2 rectMin, Vec2 rectSize) {
    if (!font_ || !font_->font() || text.text.empty()) return;
    PrepareText(*font_, text);
    TextStyle st;
    st.fontSize = text.fontSize;
    st.alignment = int(text.alignment);
    st.color = text.drawnColor();
    st.outlineColor = text.outlineColor;
    st.outlineWidth = text.outlineWidth;
    st.wrap = text.wrap;
    st.bestFit = text.bestFit;
    st.lineSpacing = text.lineSpacing;
    DrawString(text.shown_, st, world, rectMin, rectSize);
}

// Works in three stages: break the string into lines, shrinking if asked, emit the outline and
// fill of each line, then rotate everything that was emitted.
void UiPainter::DrawString(const std::string& s, const TextStyle& text, const Affine2& world, Vec2 rectMin, Vec2 rectSize) {
    if (!font_ || !font_->font() || s.empty()) return;
    Color colour = text.color;
    if (colour.a <= 0) return;

    // Lay out unrotated, in pixels around the pivot; turn the vertices afterwards.
    Vec2 pivot = ToPixels(world({0, 0}));
    float sx = world.scaleX() * map_.scale, sy = world.scaleY() * map_.scale;
    float left = pivot.x + rectMin.x * sx, width = rectSize.x * sx;
    // Pixel y grows downwards, so the upper edge is the pivot minus the rectangle's highest local
    // y. With the pivot at 500, rectMin.y = -50, a height of 100 and sy = 2, top is 400.
    float top = pivot.y - (rectMin.y + rectSize.y) * sy, height = rectSize.y * sy;
    float size = text.fontSize * sy;
    if (size < 1) return;
    // Chosen once for the full size. Best fit scales this same font down instead of asking for
    // another.
    ImFont* font = font_->FontFor(size);

    struct Line {
        const char* b;
        const char* e;
        float w;
    };
    std::vector<Line> lines;
    // Lines are pointers into `s`, not copies. Each paragraph yields at least one line, so empty
    // lines and a trailing newline keep their height.
    auto layout = [&](float px) {
        lines.clear();
        // ImGui's wrap function wants a scale relative to the font's own size, while its measuring
        // function takes the pixel size.
        float scale = px / font->FontSize;
        const char* p = s.data();
        const char* end = s.data() + s.size();
        for (bool more = true; more;) {
            const char* nl = std::find(p, end, '\n');
            more = nl != end;
            const char* q = p;
            do {
                const char* cut = nl;
                if (text.wrap && width > 0) {
                    cut = font->CalcWordWrapPositionA(scale, q, nl, width);
                    if (cut == q && q < nl) cut = q + 1;  // always make progress
                    while (cut < nl && (*cut & 0xC0) == 0x80) ++cut;  // never split a character
                }
                float w = font->CalcTextSizeA(px, FLT_MAX, 0, q, cut).x;
                lines.push_back({q, cut, w});
                q = cut;
                while (q < nl && *q == ' ') ++q;  // a wrapped line does not start with blanks
            } while (q < nl);
            if (more) p = nl + 1;
        }
    };
    layout(size);
    if (text.bestFit) {
        // Each step shrinks from the original size, not the previous one: 40 pixels become 38,
        // then 36, down to about half. If nothing fits, the smallest size stays and the text
        // overflows.
        for (float shrink = 0.95f; shrink >= 0.5f; shrink -= 0.05f) {
            float maxW = 0;
            for (const Line& l : lines) maxW = std::max(maxW, l.w);
            if (lines.size() * size * text.lineSpacing <= height + 0.5f && maxW <= width + 0.5f) break;
            size = text.fontSize * sy * shrink;
            layout(size);
        }
    }
    float lineH = size * text.lineSpacing;
    // The gap after the last line does not count. Three lines of size 40 with spacing 1.5 take 3 ×
    // 60 - 20 = 160 pixels.
    float blockH = lineH * float(lines.size()) - (lineH - size);
    int a = std::clamp(text.alignment, 0, 8);
    // An alignment of 5 gives column 2 and row 1: right, middle.
    int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = row == 0 ? top : row == 1 ? top + (height - blockH) * 0.5f : top + height - blockH;

    // Marks where this string's vertices begin, so the rotation at the end leaves earlier drawing
    // alone.
    int first = list_.VtxBuffer.Size;
    float outline = text.outlineWidth * sy;
    // The outline fades along with the text's own alpha.
    Color oc = Mul(text.outlineColor, {1, 1, 1, colour.a});
    for (const Line& l : lines) {
        float x = col == 0 ? left : col == 1 ? left + (width - l.w) * 0.5f : left + width - l.w;
        if (outline > 0 && oc.a > 0) {
            // The outline is the text drawn shifted around a circle of the outline's radius,
            // a copy every pixel and a half of its rim so thick outlines stay round, and for
            // thick ones a second ring halfway in so no gap opens along thin strokes.
            int n = std::clamp(int(std::ceil(2 * kPi * outline / 1.5f)), 8, 48);
            int rings = outline > 3 ? 2 : 1;
            // The copies overlap (about a third of them at any point of the rim): each gets
            // the alpha that stacks up to the outline colour's.
            Color each = oc;
            // Solves the stacking formula for three overlapping copies. With alpha 0.5, nine
            // copies and one ring, each gets 1 - 0.5^(1/3) ≈ 0.206, and three of those build up to
            // 0.5 again.
            if (oc.a < 1) each.a = 1 - std::pow(1 - oc.a, 3.0f / float(n * rings));
            for (int ring = 0; ring < rings; ++ring) {
                float r = ring == 0 ? outline : outline * 0.5f;
                int m = ring == 0 ? n : std::max(8, n / 2);
                for (int i = 0; i < m; ++i) {
                    float a = 2 * kPi * float(i) / float(m);
                    list_.AddText(font, size, {x + std::cos(a) * r, y + std::sin(a) * r}, Pack(each), l.b, l.e);
                }
            }
        }
        list_.AddText(font, size, {x, y}, Pack(colour), l.b, l.e);
        y += lineH;
    }
    float turn = world.angleDeg();
    // Upright text skips the turn. Otherwise fill and outline vertices alike rotate about the
    // pivot.
    if (std::fabs(turn) > 0.01f) {
        float c = std::cos(turn * kDegToRad), sn = std::sin(turn * kDegToRad);
        for (int i = first; i < list_.VtxBuffer.Size; ++i) {
            ImVec2& v = list_.VtxBuffer[i].pos;
            float dx = v.x - pivot.x, dy = v.y - pivot.y;
            // The signs differ from the textbook rotation because y points down: at 90 degrees a
            // point right of the pivot moves above it, counter-clockwise on screen.
            v = {pivot.x + dx * c + dy * sn, pivot.y - dx * sn + dy * c};
        }
    }
}

}  // namespace engine::ui

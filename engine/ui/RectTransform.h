#pragma once
// The rectangle of a UI element, in canvas units (the 1080 × 1920 portrait reference, origin
// at the bottom left, +y up).
//
// The object's Transform stays the truth for where the element is: its world position is the
// canvas point of the element's pivot (a root Canvas sits at the canvas centre with scale 1),
// so game code moves UI elements through the Transform like anything else, and a copy spawned
// "at the position of" another element lands exactly there. The rectangle adds:
//   - anchorMin / anchorMax: fractions of the parent's rectangle. Equal, they are a point;
//     apart, the element stretches with the parent (size = parent size × (max − min) + sizeDelta).
//   - pivot: the fraction of the element's own rectangle that the Transform position names.
//   - anchoredPosition: the pivot's offset from the anchor reference point (the point of the
//     anchor box at the pivot's fractions). It is derived from the Transform; setting it moves
//     the Transform.
// Data gives anchoredPosition rather than a "position": while an object is being built (scene
// load, template load), anchors, pivot and the parent's size may arrive after it, so it is
// applied again as each of them arrives until the element's set-up runs.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class RectTransform final : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetPivot(Vec2 v);
    /// Keeps the anchored positions of the children (their anchors follow the new size).
    void SetSizeDelta(Vec2 v);

    /// Canvas units from the anchor reference point to the pivot.
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);

    /// Width and height in the element's own units (before its Transform scale).
    Vec2 size() const;
    /// Sets sizeDelta so that size() becomes `s` with the current anchors.
    void SetSize(Vec2 s);
    /// The rectangle relative to the pivot: min corner = −size × pivot.
    Vec2 rectMin() const;

    /// Corners in canvas units through the whole Transform chain (rotation and scale
    /// included): bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> CanvasCorners() const;
    /// Centre of the rectangle in canvas units.
    Vec2 CanvasCentre() const;
    /// Whether the canvas point lies inside the (possibly rotated) rectangle; edges included.
    bool ContainsCanvasPoint(Vec2 p) const;

    /// The rectangle of the parent element (or of the reference canvas for a root canvas);
    /// null when the parent is not a UI element.
    RectTransform* parentRect() const;

    void SetUp() override;

    static void Describe(TypeInfo<RectTransform>& t);

private:
    /// Parent's size and pivot; a parent without a rectangle counts as a point.
    void ParentFrame(Vec2& size, Vec2& pivot) const;
    /// The anchor reference point relative to the parent's pivot, parent units.
    Vec2 AnchorReference() const;
    void ApplyPending();
    void Change(Vec2& field, Vec2 v);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    /// Set while the object is being built: the anchored position data asked for, applied
    /// again when anchors, pivot or the parent's size change before set-up.
    // Until then an element data gives no anchoredPosition sits at its anchors, like one
    // given (0, 0), unless its Transform was placed some other way.
    bool pending_ = true;
    bool setUp_ = false;
    Vec2 pendingPosition_;
    Vec2 pendingWrote_;  ///< the local position the pending value gave the Transform
};

/// Whether `p` lies inside the convex quadrilateral `c` (either winding; edges included).
bool QuadContains(const std::array<Vec2, 4>& c, Vec2 p);

}  // namespace engine::ui

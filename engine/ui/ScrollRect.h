#pragma once
// A scroll area: the element's rectangle is the viewport, `content` (a child rectangle,
// usually taller) moves inside it when dragged or wheeled, and stops at its edges. A drag
// that starts on a button inside becomes a scroll once it has moved further than a tap
// would (the button's press is then cancelled). Children are drawn and hit only inside the
// viewport. It scrolls in real time, so it works on a paused screen.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine::ui {

class RectTransform;

class ScrollRect final : public Component {
public:
    Ref<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    /// Fraction of the fling speed left after one second of coasting, (0, 1).
    float decelerationRate = 0.135f;
    /// Canvas units per wheel notch.
    float scrollSensitivity = 60;
    bool clipContent = true;

    /// 0 at the bottom end of the content, 1 at the top; 1 when the content fits.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);

    // ---- used by the UI's pointer handling (canvas units) ----
    void BeginDrag(Vec2 p);
    void Drag(Vec2 p);
    void EndDrag();
    void Wheel(Vec2 notches);
    bool dragging() const { return dragging_; }

    void Update() override;
    static void Describe(TypeInfo<ScrollRect>& t);

private:
    /// Moves the content by `delta` on the enabled axes, then back inside the viewport.
    void MoveContent(Vec2 delta);
    /// How far the content must move to sit inside the viewport again.
    Vec2 Overshoot() const;
    bool dragging_ = false;
    Vec2 last_;
    Vec2 velocity_;  ///< canvas units per second
};

}  // namespace engine::ui

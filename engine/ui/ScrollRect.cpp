/*
 * Scrolls by moving the content's Transform and then correcting it against the viewport. Dragging,
 * the wheel and coasting all go through MoveContent, which drops disabled axes and cancels speed
 * at an edge. Drag measures the speed that Update uses after EndDrag, and BeginDrag clears what is
 * left of an earlier fling. Edges are compared as axis-aligned boxes in canvas units.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {
struct Box {
    Vec2 min, max;
};
// Takes the extremes of all four corners, so a rotated or mirrored rectangle still gives min ≤
// max.
Box BoxOf(const RectTransform& r) {
    auto c = r.CanvasCorners();
    Box b{c[0], c[0]};
    for (Vec2 p : c) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}
/// Shift along one axis that brings [lo, hi] (content) over [vlo, vhi] (viewport): content
/// bigger than the viewport must cover it; smaller content keeps its top (or left) edge at
/// the viewport's.
float Fit(float lo, float hi, float vlo, float vhi, bool keepHigh) {
    // With a viewport of [0, 500] and content at [50, 250], keepHigh gives +250 (tops meet),
    // otherwise -50 (left edges meet).
    if (hi - lo <= vhi - vlo) return keepHigh ? vhi - hi : vlo - lo;
    // Larger content can leave a gap at one end only, so one shift is enough: content [100, 800]
    // over [0, 500] gives -100.
    if (lo > vlo) return vlo - lo;
    if (hi < vhi) return vhi - hi;
    return 0;
}
}  // namespace

Vec2 ScrollRect::Overshoot() const {
    auto* view = gameObject().GetComponent<RectTransform>();
    RectTransform* c = content.get();
    if (!view || !c) return {};
    Box v = BoxOf(*view), b = BoxOf(*c);
    return {horizontal ? Fit(b.min.x, b.max.x, v.min.x, v.max.x, false) : 0.0f,
            vertical ? Fit(b.min.y, b.max.y, v.min.y, v.max.y, true) : 0.0f};
}

void ScrollRect::MoveContent(Vec2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    Transform& t = c->transform();
    Vec3 p = t.position();
    Vec2 fix;
    t.SetPosition({p.x + delta.x, p.y + delta.y, p.z});
    // Measured after the move, because the boxes come from the current Transform.
    fix = Overshoot();
    if (fix.x != 0 || fix.y != 0) {
        p = t.position();
        t.SetPosition({p.x + fix.x, p.y + fix.y, p.z});
        // Hitting an edge ends the coasting along that axis.
        if (fix.x != 0) velocity_.x = 0;
        if (fix.y != 0) velocity_.y = 0;
    }
}

void ScrollRect::BeginDrag(Vec2 p) {
    dragging_ = true;
    last_ = p;
    velocity_ = {};
}

void ScrollRect::Drag(Vec2 p) {
    if (!dragging_) return;
    Vec2 d = p - last_;
    last_ = p;
    // The floor keeps a zero frame time from dividing the movement by zero.
    float dt = std::max(Time().unscaledDeltaTime, 1e-3f);
    // Speed of the latest movement, smoothed so one jittery event does not fling.
    velocity_ = velocity_ * 0.5f + (d / dt) * 0.5f;
    // Follows the speed update so that an edge hit here clears the new speed too, and releasing
    // there does not coast.
    MoveContent(d);
}

void ScrollRect::EndDrag() { dragging_ = false; }

void ScrollRect::Wheel(Vec2 notches) {
    velocity_ = {};
    // A positive y notch moves the content down, showing what lies above.
    MoveContent({-notches.x * scrollSensitivity, -notches.y * scrollSensitivity});
}

void ScrollRect::Update() {
    if (dragging_ || !inertia) return;
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {};
        return;
    }
    float dt = Time().unscaledDeltaTime;
    MoveContent(velocity_ * dt);
    // Raising to the power dt makes the decay independent of frame rate: at 0.135, half a second
    // leaves about 0.37 however many frames it took. The clamp keeps the factor below 1 for a
    // positive dt.
    velocity_ = velocity_ * std::pow(std::clamp(decelerationRate, 0.0f, 0.999f), dt);
}

float ScrollRect::verticalNormalizedPosition() const {
    auto* view = gameObject().GetComponent<RectTransform>();
    RectTransform* c = content.get();
    if (!view || !c) return 1;
    Box v = BoxOf(*view), b = BoxOf(*c);
    float range = (b.max.y - b.min.y) - (v.max.y - v.min.y);
    if (range <= 0) return 1;
    // Viewport [0, 500] with content [-300, 500] has a range of 300 and gives 1, as the tops meet.
    return std::clamp((v.min.y - b.min.y) / range, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
    auto* view = gameObject().GetComponent<RectTransform>();
    RectTransform* c = content.get();
    if (!view || !c) return;
    Box v = BoxOf(*view), b = BoxOf(*c);
    float range = (b.max.y - b.min.y) - (v.max.y - v.min.y);
    if (range <= 0) return;
    // The inverse of the getter: with a range of 300 and the viewport's bottom at 0, n = 0.5 puts
    // the content's bottom at -150.
    float wantMin = v.min.y - std::clamp(n, 0.0f, 1.0f) * range;
    Transform& t = c->transform();
    Vec3 p = t.position();
    // Shifts by the distance between bottom edges, since the Transform position is the pivot and
    // not the box's edge.
    t.SetPosition({p.x, p.y + (wantMin - b.min.y), p.z});
}

void ScrollRect::Describe(TypeInfo<ScrollRect>& t) {
    t.Field("content", &ScrollRect::content)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Field("clipContent", &ScrollRect::clipContent)
        .Property("verticalNormalizedPosition", [](const ScrollRect& s) { return s.verticalNormalizedPosition(); },
                  [](ScrollRect& s, float v) { s.SetVerticalNormalizedPosition(v); });
}

}  // namespace engine::ui

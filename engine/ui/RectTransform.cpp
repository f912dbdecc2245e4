#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/render/Canvas.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 XY(Vec3 v) { return {v.x, v.y}; }
}  // namespace

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

void RectTransform::ParentFrame(Vec2& size, Vec2& pivot) const {
    if (const RectTransform* p = parentRect()) {
        size = p->size();
        pivot = p->pivot_;
    } else {
        size = {0, 0};
        pivot = {0.5f, 0.5f};
    }
}

Vec2 RectTransform::size() const {
    // A root canvas is the reference area itself, whatever its data says.
    if (!parentRect() && gameObject().GetComponent<Canvas>()) return {kCanvasWidth, kCanvasHeight};
    Vec2 ps, pp;
    ParentFrame(ps, pp);
    return Mul(ps, anchorMax_ - anchorMin_) + sizeDelta_;
}

void RectTransform::SetSize(Vec2 s) {
    Vec2 ps, pp;
    ParentFrame(ps, pp);
    SetSizeDelta(s - Mul(ps, anchorMax_ - anchorMin_));
}

Vec2 RectTransform::rectMin() const { return Mul(size(), pivot_) * -1.0f; }

Vec2 RectTransform::AnchorReference() const {
    Vec2 ps, pp;
    ParentFrame(ps, pp);
    Vec2 anchorPoint = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
    return Mul(ps, anchorPoint) - Mul(ps, pp);
}

Vec2 RectTransform::anchoredPosition() const { return XY(transform().localPosition()) - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec2 local = AnchorReference() + p;
    Vec3 cur = transform().localPosition();
    transform().SetLocalPosition({local.x, local.y, cur.z});
    if (!setUp_) {
        // Still being built: remember, so anchors, pivot and parent size arriving later count.
        pending_ = true;
        pendingPosition_ = p;
        pendingWrote_ = local;
    }
}

void RectTransform::SetUp() {
    // Everything of the tree is in place now: the last word of the anchored position.
    ApplyPending();
    pending_ = false;
    setUp_ = true;
}

void RectTransform::ApplyPending() {
    if (!pending_) return;
    // Moved by code since (a spawn position, say): that position stands.
    Vec3 now = transform().localPosition();
    if (now.x != pendingWrote_.x || now.y != pendingWrote_.y) {
        pending_ = false;
        return;
    }
    SetAnchoredPosition(pendingPosition_);
}

void RectTransform::Change(Vec2& field, Vec2 v) {
    // At run time the element keeps its offset from its anchors; while being copied it keeps
    // its Transform (the copy's Transform already is the original's).
    bool keep = setUp_ && !pending_;
    Vec2 anchored = keep ? anchoredPosition() : Vec2{};
    field = v;
    if (keep) SetAnchoredPosition(anchored);
    else ApplyPending();
}

void RectTransform::SetAnchorMin(Vec2 v) { Change(anchorMin_, v); }
void RectTransform::SetAnchorMax(Vec2 v) { Change(anchorMax_, v); }
void RectTransform::SetPivot(Vec2 v) { Change(pivot_, v); }

void RectTransform::SetSizeDelta(Vec2 v) {
    // Children keep their offsets from their anchors, which move with this rectangle.
    struct Kept {
        RectTransform* rt;
        Vec2 anchored;
    };
    // While a copy is being made the children's Transforms are already right: leave them.
    std::vector<Kept> kids;
    std::vector<RectTransform*> pendingKids;
    for (const ObjectRef& c : transform().children())
        if (GameObject* o = c.get())
            if (auto* rt = o->GetComponent<RectTransform>()) {
                if (rt->pending_) pendingKids.push_back(rt);
                else if (setUp_) kids.push_back({rt, rt->anchoredPosition()});
            }
    sizeDelta_ = v;
    for (auto& k : kids) k.rt->SetAnchoredPosition(k.anchored);
    for (RectTransform* rt : pendingKids) rt->ApplyPending();
}

std::array<Vec2, 4> RectTransform::CanvasCorners() const {
    Vec2 mn = rectMin(), sz = size();
    Mat4 m = transform().localToWorld();
    auto at = [&](float x, float y) { return XY(m.transformPoint({x, y, 0})); };
    return {at(mn.x, mn.y), at(mn.x, mn.y + sz.y), at(mn.x + sz.x, mn.y + sz.y), at(mn.x + sz.x, mn.y)};
}

Vec2 RectTransform::CanvasCentre() const {
    auto c = CanvasCorners();
    return (c[0] + c[2]) * 0.5f;
}

bool QuadContains(const std::array<Vec2, 4>& c, Vec2 p) {
    // Same side of all four edges (a degenerate quad contains nothing).
    int pos = 0, neg = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[std::size_t(i)], b = c[std::size_t((i + 1) % 4)];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross > 0) ++pos;
        else if (cross < 0) ++neg;
    }
    if (pos > 0 && neg > 0) return false;
    return pos + neg > 0;
}

bool RectTransform::ContainsCanvasPoint(Vec2 p) const { return QuadContains(CanvasCorners(), p); }

void RectTransform::Describe(TypeInfo<RectTransform>& t) {
    t.Property("anchorMin", [](const RectTransform& r) { return r.anchorMin_; }, [](RectTransform& r, Vec2 v) { r.SetAnchorMin(v); })
        .Property("anchorMax", [](const RectTransform& r) { return r.anchorMax_; }, [](RectTransform& r, Vec2 v) { r.SetAnchorMax(v); })
        .Property("pivot", [](const RectTransform& r) { return r.pivot_; }, [](RectTransform& r, Vec2 v) { r.SetPivot(v); })
        .Property("sizeDelta", [](const RectTransform& r) { return r.sizeDelta_; }, [](RectTransform& r, Vec2 v) { r.SetSizeDelta(v); })
        .Property("anchoredPosition", [](const RectTransform& r) { return r.anchoredPosition(); },
                  [](RectTransform& r, Vec2 v) { r.SetAnchoredPosition(v); })
        .Property("size", [](const RectTransform& r) { return r.size(); }, [](RectTransform& r, Vec2 v) { r.SetSize(v); });
}

}  // namespace engine::ui

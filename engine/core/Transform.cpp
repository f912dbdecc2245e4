/*
 * Keeps an object's local pose and derives the world pose from it by walking up the parents. World
 * matrix, inverse and rotation are computed when first read and kept; a change of pose ends in
 * Touch, which drops them for the whole subtree. World setters convert into the parent's space and
 * store local values, so the local fields are the only source of truth. SetParent updates both
 * sides of the link, parent_ and the children_ lists, and then restores or invalidates the pose.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectPath.h"
#include "engine/core/World.h"

namespace engine {

// The tree is walked through the object's own world (the one world there is) rather than
// through ObjectRef::get, which looks that world up again for every link: a pose read or a
// change walks up or down the tree once per frame for every moving object.
void Transform::Touch() {
    // Descendants are visited even if their caches are already dropped, since their change count
    // must also move for readers that compare it.
    ++changeCount_;
    worldCached_ = inverseCached_ = rotationCached_ = false;
    if (children_.empty()) return;
    const World& w = gameObject().world();
    for (const ObjectRef& c : children_)
        if (GameObject* o = w.Resolve(c.handle())) o->transform().Touch();
}

void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; Touch(); }
// Normalised because SetRotation uses the conjugate as the inverse, which holds only for unit
// quaternions.
void Transform::SetLocalRotation(Quat q) { localRotation_ = q.normalized(); Touch(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; Touch(); }
void Transform::SetLocalPositionAndRotation(Vec3 p, Quat q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    Touch();
}

Transform* Transform::parent() const {
    if (!parent_.handle()) return nullptr;
    GameObject* p = gameObject().world().Resolve(parent_.handle());
    return p ? &p->transform() : nullptr;
}

Mat4 Transform::localToWorld() const {
    if (worldCached_) return worldCache_;
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    const Transform* p = parent();
    // The local matrix applies first, then the parent's. The recursion also fills the caches of
    // the ancestors it passes, so siblings read next can reuse them.
    worldCache_ = p ? p->localToWorld() * local : local;
    worldCached_ = true;
    return worldCache_;
}

Mat4 Transform::worldToLocal() const {
    if (inverseCached_) return inverseCache_;
    inverseCache_ = localToWorld().inverse();
    inverseCached_ = true;
    return inverseCache_;
}

Vec3 Transform::position() const {
    // Needs only the parent's matrix: local (1,0,0) under an unrotated, unscaled parent at
    // (10,0,0) gives (11,0,0).
    const Transform* p = parent();
    return p ? p->localToWorld().transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    if (rotationCached_) return rotationCache_;
    const Transform* p = parent();
    rotationCache_ = p ? (p->rotation() * localRotation_).normalized() : localRotation_;
    rotationCached_ = true;
    return rotationCache_;
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    if (!p) return localScale_;
    // Not cached: each call walks to the root. A local scale of 3 under a parent scale of 2 gives
    // 6.
    Vec3 ps = p->lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

void Transform::SetPosition(Vec3 world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->worldToLocal().transformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
    const Transform* p = parent();
    SetLocalRotation(p ? p->rotation().conjugate() * world : world);
}

void Transform::SetPositionAndRotation(Vec3 world, Quat worldRotation) {
    const Transform* p = parent();
    if (!p) return SetLocalPositionAndRotation(world, worldRotation);
    SetLocalPositionAndRotation(p->worldToLocal().transformPoint(world), p->rotation().conjugate() * worldRotation);
}

void Transform::SetLossyScale(Vec3 s) {
    const Transform* p = parent();
    if (!p) return SetLocalScale(s);
    Vec3 ps = p->lossyScale();
    // A parent axis scaled to 0 cannot be compensated and gets 0: wanting (6,5,2) under (2,0,4)
    // stores (3,0,0.5).
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    SetLocalScale({div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)});
}

void Transform::SetForward(Vec3 dir) {
    if (dir.lengthSquared() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir.normalized()));
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
    if (d.lengthSquared() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d.normalized(), worldUp));
}

void Transform::Rotate(Vec3 eulerDeg, bool worldSpace) {
    Quat q = Quat::Euler(eulerDeg);
    // Multiplying on the left turns about world axes, on the right about the object's own.
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    // The offset from the point is turned, then the object itself: 180 degrees about Y takes
    // (1,0,0) around the origin to (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    // A local delta is turned but not scaled, so a delta of length 1 moves the object one world
    // unit.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= int(children_.size())) return nullptr;
    GameObject* o = children_[std::size_t(i)].get();
    return o ? &o->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    // An empty path gives this transform itself. `seen` counts only children whose name matches,
    // so index 0 is the first of them and 1 the second.
    while (!path.empty()) {
        auto slash = path.find('/');
        auto [name, index] = SplitPathPart(path.substr(0, slash));
        const Transform* next = nullptr;
        int seen = 0;
        for (const ObjectRef& c : at->children_) {
            GameObject* o = c.get();
            if (o && o->name == name && seen++ == index) { next = &o->transform(); break; }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    const Transform* p = parent();
    if (!p) return 0;
    for (std::size_t i = 0; i < p->children_.size(); ++i)
        if (p->children_[i].handle() == gameObject().handle()) return int(i);
    return 0;
}

void Transform::SetSiblingIndex(int i) {
    Transform* p = parent();
    if (!p) return;
    auto& v = p->children_;
    ObjectRef me(&gameObject());
    v.erase(std::remove(v.begin(), v.end(), me), v.end());
    // Clamped after the removal, so the index refers to the list without this object: moving A in
    // [A,B,C] to a huge index gives [B,C,A].
    i = std::clamp(i, 0, int(v.size()));
    v.insert(v.begin() + i, me);
}

// True for the transform itself too, which is how SetParent refuses an object as its own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return *t;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent()) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    // Read before the links change, because these getters go through parent().
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    if (Transform* old = parent()) {
        ObjectRef me(&gameObject());
        std::erase(old->children_, me);
    }
    parent_ = newParent ? ObjectRef(&newParent->gameObject()) : ObjectRef();
    if (newParent) newParent->children_.push_back(ObjectRef(&gameObject()));
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        SetLossyScale(scale);
    } else {
        Touch();
    }
    gameObject().world().RefreshActiveTree(gameObject());
}

void Transform::Describe(TypeInfo<Transform>& t) {
    // Values written by name go through the same setters, so the caches are dropped too;
    // `children` is given a getter only.
    t.Property("position", [](const Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.SetPosition(v); })
        .Property("rotation", [](const Transform& x) { return x.rotation(); }, [](Transform& x, Quat q) { x.SetRotation(q); })
        .Property("scale", [](const Transform& x) { return x.lossyScale(); }, [](Transform& x, Vec3 v) { x.SetLossyScale(v); })
        .Property("localPosition", [](const Transform& x) { return x.localPosition(); }, [](Transform& x, Vec3 v) { x.SetLocalPosition(v); })
        .Property("localRotation", [](const Transform& x) { return x.localRotation(); }, [](Transform& x, Quat q) { x.SetLocalRotation(q); })
        .Property("localScale", [](const Transform& x) { return x.localScale(); }, [](Transform& x, Vec3 v) { x.SetLocalScale(v); })
        .Property("parent", [](const Transform& x) { return x.parent_; },
                  [](Transform& x, ObjectRef p) { x.SetParent(p ? &p->transform() : nullptr, true); })
        .Property("children", [](const Transform& x) { return x.children_; });
}

}  // namespace engine

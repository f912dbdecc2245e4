#pragma once
// Position, rotation and scale of an object, local to its parent, and its place in the
// tree (parent and ordered children). Every object has exactly one, created with it.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform final : public Component {
public:
    // ---- local (relative to the parent) ----
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    /// Degrees, each in [0, 360); applied Z, then X, then Y.
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    /// Both at once: the same values as SetLocalPosition then SetLocalRotation, with one
    /// change (one walk of the subtree) instead of two.
    void SetLocalPositionAndRotation(Vec3 p, Quat q);
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

    // ---- world ----
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    /// Product of the scales up the tree (exact without rotated non-uniform scales).
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    /// Both at once: the same values as SetPosition then SetRotation, with one change (one
    /// walk of the subtree) instead of two.
    void SetPositionAndRotation(Vec3 p, Quat q);
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    /// Sets the world-space scale as closely as the parent's scale allows.
    void SetLossyScale(Vec3 s);
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    /// Turns the object so that +Z points along `dir` (ignored when `dir` is zero).
    void SetForward(Vec3 dir);

    Vec3 TransformPoint(Vec3 p) const { return localToWorld().transformPoint(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().transformPoint(p); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return rotation().conjugate() * d; }

    void LookAt(Vec3 target, Vec3 worldUp = Vec3::up());
    /// Rotates by Euler degrees, about local axes (default) or world axes.
    void Rotate(Vec3 eulerDeg, bool worldSpace = false);
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    void Translate(Vec3 delta, bool worldSpace = false);

    // ---- tree ----
    Transform* parent() const;
    /// Re-parents (null: to the root). With worldPositionStays the world pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<ObjectRef>& children() const { return children_; }
    /// A descendant by relative path "A/B/C" ("Name[n]" for the n-th sibling of that name).
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform& ancestor) const;
    Transform& root();
    /// Bumped on every change of this transform or an ancestor's pose (physics and drawing sync on it).
    std::uint32_t changeCount() const { return changeCount_; }

    static void Describe(TypeInfo<Transform>& t);

private:
    friend class GameObject;
    friend class World;
    void Touch();
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    ObjectRef parent_;
    std::vector<ObjectRef> children_;
    std::uint32_t changeCount_ = 0;
    // The world pose, kept until this transform or an ancestor changes (Touch clears it for
    // the whole subtree): every position() and rotation() would otherwise walk to the root.
    // The inverse is kept too: placing children by world position (a chain's links, a
    // level's agents) would otherwise invert the same matrix once per child.
    mutable Mat4 worldCache_;
    mutable Mat4 inverseCache_;
    mutable Quat rotationCache_;
    mutable bool worldCached_ = false;
    mutable bool inverseCached_ = false;
    mutable bool rotationCached_ = false;
};

}  // namespace engine

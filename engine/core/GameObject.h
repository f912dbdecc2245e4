#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ContentError.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class World;
struct DeferredInstance;

/// `c` as a T, or null: dynamic_cast, with the exact class checked first. Most components are
/// final classes asked for by their own class (GetComponent, Ref::get each frame), where
/// the one comparison of type_info is the whole answer and the hierarchy walk of a
/// dynamic_cast is never needed.
template <class T>
T* ComponentAs(Component* c) {
    if (!c) return nullptr;
    if (typeid(*c) == typeid(T)) return static_cast<T*>(c);
    if constexpr (std::is_final_v<T>) return nullptr;
    else return dynamic_cast<T*>(c);
}

class GameObject {
public:
    std::string name;
    std::string tag = "Untagged";

    Handle handle() const { return handle_; }
    World& world() const { return *world_; }
    Transform& transform() const { return *transform_; }

    int layer() const { return layer_; }
    /// 0..31; takes effect in the physics on its next step.
    void SetLayer(int layer);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activation and deactivation hooks run at once, for this object and its subtree. A
    /// deferred instance is built first, the first time it is turned on.
    void SetActive(bool on);
    /// A deferred template instance not built yet (SceneLoader.h): a placeholder whose
    /// template is read and built in place the first time it is turned on.
    bool deferred() const { return deferred_ != nullptr; }
    /// Builds a deferred instance now, without running hooks (they run as it activates).
    /// Once: afterwards the object is an ordinary one, even when its content was broken (the
    /// problems are added to `errors`, false is returned, and it stays an empty placeholder).
    /// True, doing nothing, for any other object.
    bool BuildDeferred(LoadResult& errors);
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// Destroy requested (it is still there until the end of the frame).
    bool destroying() const { return destroying_; }
    /// Survives scene loads (set on a root; children follow their root).
    bool persistent() const { return persistent_; }
    /// Creation order: the visiting order within the scene or the long-lived group.
    std::uint64_t order() const { return order_; }

    // ---- components ----
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->removed_)
                if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->removed_)
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then descendants depth-first in child order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return !found;
        });
        return found;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    /// This object, then its ancestors.
    template <class T> T* GetComponentInParent() const;

    template <class T> T* AddComponent() { return static_cast<T*>(AddComponent(RegisteredType(typeid(T)))); }
    /// Adds a component of a registered type; on an active object its set-up and
    /// activation run at once, its start before its next step.
    Component* AddComponent(const TypeDesc& type);
    /// The component stops at once and is freed at the end of the frame.
    void RemoveComponent(Component* c);
    template <class T> void RemoveComponent() {
        if (T* c = GetComponent<T>()) RemoveComponent(c);
    }
    /// A component by registered type name (subclasses match), n-th of that kind.
    Component* FindComponent(std::string_view typeName, int n = 0) const;

    /// Calls `f(object)` for this object and its descendants in pre-order while it returns true.
    template <class F> void VisitTree(bool includeInactive, F&& f) const;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend struct DeferredInstance;
    static const TypeDesc& RegisteredType(std::type_index t);

    World* world_ = nullptr;
    Handle handle_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  ///< cached; kept current by SetActive and SetParent
    bool destroying_ = false;
    bool persistent_ = false;
    bool prototype_ = false;  ///< a loaded template: never visited, only copied
    std::shared_ptr<const DeferredInstance> deferred_;  ///< set while a deferred instance is unbuilt
    std::uint64_t order_ = 0;
};

template <class F>
void GameObject::VisitTree(bool includeInactive, F&& f) const {
    // Pre-order with an explicit stack (children pushed in reverse so they pop in order).
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (!includeInactive && !o->activeInHierarchy_) continue;
        if (!f(*o)) return;
        const auto& kids = o->transform_->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (const GameObject* c = it->get()) stack.push_back(c);
    }
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
Component* FindComponentOf(const GameObject& o, int n) {
    auto all = o.GetComponents<T>();
    return n >= 0 && std::size_t(n) < all.size() ? all[std::size_t(n)] : nullptr;
}

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
Ref<T>::Ref(T* c) : handle_(c ? c->handle() : Handle{}) {}
template <class T>
T* Ref<T>::get() const { return ComponentAs<T>(ResolveComponent(handle_)); }

}  // namespace engine

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>
#include <spdlog/spdlog.h>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace engine {

const TypeDesc& GameObject::RegisteredType(std::type_index t) {
    const TypeDesc* d = Types().Find(t);
    assert(d && "component type used before it was registered");
    return *d;
}

void GameObject::SetLayer(int layer) {
    if (layer >= 0 && layer <= 31) layer_ = layer;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    if (on && deferred_) {
        // Built before the flag flips, so the walk below sets up and activates the new
        // objects as if they had been there all along. Broken content leaves it empty.
        LoadResult r;
        if (!BuildDeferred(r)) {
            spdlog::error("{}", r.Format());
            for (const ContentError& e : r.errors) world_->errors().push_back(e.Format());
        }
    }
    activeSelf_ = on;
    world_->RefreshActiveTree(*this);
}

bool GameObject::BuildDeferred(LoadResult& errors) {
    if (!deferred_ || prototype_) return true;
    const std::shared_ptr<const DeferredInstance> d = std::move(deferred_);
    deferred_.reset();  // once: a second activation, or a hook during this build, builds nothing
    World& w = *world_;
    std::vector<Handle>& order = persistent_ ? w.persistentOrder_ : w.sceneOrder_;
    const std::size_t before = order.size();
    const std::uint64_t firstNew = w.nextOrder_;
    const std::size_t known = errors.errors.size();
    DeferredInstance::Build(*this, *d, errors);
    // The new objects were appended to the visiting order and numbered after everything.
    // They take their place right after this object, where the scene would have put them had
    // it built them at load: moved there in the list and numbered from this object on, and
    // everything made after this object numbered on past them (its order otherwise kept).
    const auto end = order.begin() + std::ptrdiff_t(before);
    const auto self = std::find(order.begin(), end, handle_);
    std::uint64_t made = 0;
    for (std::size_t i = before; i < order.size(); ++i) made += w.objects_.Get(order[i]) ? 1 : 0;
    if (made > 0 && self != end) {
        const auto first = std::rotate(self + 1, end, order.end());  // where the old rest now starts
        for (const std::vector<Handle>* list : {&w.sceneOrder_, &w.persistentOrder_})
            for (Handle h : *list)
                if (GameObject* o = w.objects_.Get(h); o && o->order_ > order_ && o->order_ < firstNew) o->order_ += made;
        std::uint64_t next = order_;
        for (auto it = self + 1; it != first; ++it)
            if (GameObject* o = w.objects_.Get(*it)) o->order_ = ++next;
    }
    w.stageListsDirty_ = true;
    return errors.errors.size() == known;
}

Component* GameObject::AddComponent(const TypeDesc& type) {
    Component& c = world_->AttachComponent(*this, type);
    if (!world_->constructing_ && !prototype_ && activeInHierarchy_) world_->SetUpAndActivate(c);
    return &c;
}

void GameObject::RemoveComponent(Component* c) {
    if (!c || c->object_ != this || c->removed_ || c == transform_) return;
    world_->RemoveComponentNow(*c);
}

Component* GameObject::FindComponent(std::string_view typeName, int n) const {
    const TypeDesc* want = Types().Find(typeName);
    if (!want) return nullptr;
    int seen = 0;
    for (const auto& c : components_)
        if (!c->removed_ && c->type_->IsA(want->type) && seen++ == n) return c.get();
    return nullptr;
}

}  // namespace engine

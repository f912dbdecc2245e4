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
    std::vector<Handle>& order = persistent_ ? world_->persistentOrder_ : world_->sceneOrder_;
    const std::size_t before = order.size();
    const std::size_t known = errors.errors.size();
    DeferredInstance::Build(*this, *d, errors);
    // The new objects were appended to the visiting order; they take their place right after
    // this object, where the scene would have put them had it built them at load.
    const auto end = order.begin() + std::ptrdiff_t(before);
    if (order.size() > before)
        if (auto self = std::find(order.begin(), end, handle_); self != end) std::rotate(self + 1, end, order.end());
    world_->stageListsDirty_ = true;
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

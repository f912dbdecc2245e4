#include "engine/core/GameObject.h"

#include <cassert>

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
    activeSelf_ = on;
    world_->RefreshActiveTree(*this);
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

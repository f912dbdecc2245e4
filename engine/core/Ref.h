#pragma once
// References between objects and components. They resolve through the running
// world's handle tables, so a destroyed target reads as null everywhere at once.
#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class Component;

GameObject* ResolveObject(Handle h);
Component* ResolveComponent(Handle h);

/// A reference to a game object; none when the object is destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* o);  // NOLINT: implicit on purpose, like a pointer
    explicit ObjectRef(Handle h) : handle_(h) {}
    GameObject* get() const { return ResolveObject(handle_); }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return handle_ == o.handle_; }
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

/// A reference to a component of type T; none when it or its object is destroyed.
template <class T>
class Ref {
public:
    using Type = T;
    Ref() = default;
    Ref(T* c);  // NOLINT: implicit on purpose
    explicit Ref(Handle h) : handle_(h) {}
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return handle_ == o.handle_; }
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

}  // namespace engine

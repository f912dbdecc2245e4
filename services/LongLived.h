#pragma once
// The long-lived singleton pattern the service objects share: every scene carries a copy so
// that any scene can be opened first; the first copy set up claims the static Instance and
// survives scene loads, every later copy destroys its own object at once (it gets no further
// hooks).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace services {

/// True when `self` is now the instance; false when another is alive and `self` is going.
template <class T> bool ClaimInstance(T& self, engine::Ref<T>& instance) {
    if (instance && instance.handle() != self.handle()) {
        engine::TheWorld().Destroy(&self.gameObject());
        return false;
    }
    instance = &self;
    engine::TheWorld().KeepAcrossScenes(self.gameObject());
    return true;
}

/// From OnDestroy: the instance forgets itself (a stale handle must not outlive its world,
/// where the next world could hand the same slot to another object). Copies leave it alone.
template <class T> bool ReleaseInstance(T& self, engine::Ref<T>& instance) {
    if (instance.handle() != self.handle()) return false;
    instance = {};
    return true;
}

}  // namespace services

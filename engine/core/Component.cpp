/*
 * Passes a component's requests on to its object and to the world's sequence and delayed-call
 * schedulers, which receive the component's handle as the owner. The object pointer is used
 * without a test, so it must be set before these methods are called.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/SequenceScheduler.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }

bool Component::CompareTag(std::string_view tag) const { return object_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && !removed_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the checks below, so a change made during construction or on an inactive
    // object is remembered without running hooks. Hooks that do run already see the new value.
    enabled_ = on;
    World& w = object_->world();
    if (w.constructing_ || object_->prototype_ || !object_->activeInHierarchy() || removed_) return;
    if (on) w.SetUpAndActivate(*this);
    else w.DeactivateComponent(*this);
}

SequenceId Component::StartSequence(Sequence s) {
    return object_->world().sequences().Start(handle_, std::move(s));
}
void Component::StopSequence(SequenceId id) { object_->world().sequences().Stop(id); }
void Component::StopAllSequences() { object_->world().sequences().StopOwner(handle_); }

void Component::Invoke(std::string_view op, float delay) {
    // The zero is the repeat interval, which makes this a single call.
    object_->world().invokes().Add(handle_, std::string(op), delay, 0);
}
void Component::InvokeRepeating(std::string_view op, float delay, float repeat) {
    object_->world().invokes().Add(handle_, std::string(op), delay, repeat);
}
void Component::CancelInvoke(std::string_view op) { object_->world().invokes().Cancel(handle_, op); }
bool Component::IsInvoking(std::string_view op) const { return object_->world().invokes().Pending(handle_, op); }

}  // namespace engine

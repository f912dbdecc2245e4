/*
 * Keeps a binding listed with the current world's UiSubsystem while it is active, and turns a
 * press into an operation call through CallBound. Without a world or a UiSubsystem, activation and
 * deactivation do nothing.
 */
#include "engine/ui/ActionBinding.h"

#include "engine/core/GameObject.h"

#include "engine/core/World.h"
#include "engine/ui/OperationBinding.h"
#include "engine/ui/UiSubsystem.h"

namespace engine::ui {

void ActionBinding::Fire() {
    // Counted before the call, so `presses` also includes presses whose operation could not be
    // called.
    ++presses_;
    std::string error;
    if (!CallBound({target, component, operation, argument, true}, error)) ReportBindingError(*this, error);
}

void ActionBinding::OnActivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->AddBinding(*this);
}

void ActionBinding::OnDeactivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->RemoveBinding(*this);
}

void ActionBinding::Describe(TypeInfo<ActionBinding>& t) {
    // `presses` has a getter and no setter, unlike the fields.
    t.Field("action", &ActionBinding::action)
        .Field("target", &ActionBinding::target)
        .Field("component", &ActionBinding::component)
        .Field("operation", &ActionBinding::operation)
        .Field("argument", &ActionBinding::argument)
        .Property("presses", [](const ActionBinding& b) { return b.presses_; });
}

}  // namespace engine::ui

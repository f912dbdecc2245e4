/*
 * Flips a two-state switch and passes the change on. Click updates isOn and the mark before it
 * calls the bound operation, so the handler receives the new state; if the call fails, the error
 * is reported and the flip stays.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/OperationBinding.h"

namespace engine::ui {

void Toggle::RefreshGraphic() const {
    // Overwrites the alpha, so a half-transparent mark becomes opaque when on.
    if (Graphic* g = graphic.get()) g->tint.a = isOn ? 1.0f : 0.0f;
}

void Toggle::Click() {
    ++clicks_;
    isOn = !isOn;
    RefreshGraphic();
    if (operation.empty()) return;  // a switch read by code needs no handler
    std::string error;
    if (!CallBound({target, component, operation, argument, isOn}, error)) ReportBindingError(*this, error);
}

void Toggle::Describe(TypeInfo<Toggle>& t) {
    t.Base<Selectable>()
        .Field("isOn", &Toggle::isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("target", &Toggle::target)
        .Field("component", &Toggle::component)
        .Field("operation", &Toggle::operation)
        .Field("argument", &Toggle::argument)
        .Op("Click", &Toggle::Click);
}

}  // namespace engine::ui

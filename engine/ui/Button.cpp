/*
 * Runs a button's bound operation through CallBound, passes a failure to ReportBindingError, and
 * describes the button on top of what Selectable describes.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

#include "engine/ui/OperationBinding.h"

namespace engine::ui {

void Button::Click() {
    // Counts attempts: a click whose call fails still adds one.
    ++clicks_;
    std::string error;
    if (!CallBound({target, component, operation, argument, false}, error)) ReportBindingError(*this, error);
}

void Button::Describe(TypeInfo<Button>& t) {
    t.Base<Selectable>()
        .Field("target", &Button::target)
        .Field("component", &Button::component)
        .Field("operation", &Button::operation)
        .Field("argument", &Button::argument)
        .Field("submit", &Button::submit)
        .Op("Click", &Button::Click);
}

}  // namespace engine::ui

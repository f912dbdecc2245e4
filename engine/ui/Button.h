#pragma once
// A button: a tap calls the bound operation (`operation` on `component` of `target`) with
// `argument` when the handler takes one integer. With `submit` set it is the screen's primary
// button: Enter, Space or a gamepad's A press it when it is the topmost such button shown.
#include <string>

#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button final : public Selectable {
public:
    ObjectRef target;
    std::string component;  ///< empty: the first component of target with that operation
    std::string operation;
    int argument = 0;
    bool submit = false;

    /// Calls the bound operation now (a completed tap, a submit key, or code).
    void Click() override;

    static void Describe(TypeInfo<Button>& t);
};

}  // namespace engine::ui

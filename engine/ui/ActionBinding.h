#pragma once
// A press of an input action or a key, bound to an operation: Escape (or a gamepad's Start
// or B: the Cancel action) calls the game's pause, a key calls a shortcut. Only the topmost
// running binding for a press handles it, by the drawing order of the canvases it sits
// under (a binding outside every canvas comes below them, in visiting order), so Escape
// closes the panel on top rather than everything at once. The Submit action also goes to
// the topmost button marked `submit` when that is above every Submit binding.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {

class ActionBinding final : public Component {
public:
    /// "Submit", "Cancel", or a key name ("A", "F1", ...).
    std::string action = "Cancel";
    ObjectRef target;
    std::string component;
    std::string operation;
    int argument = 0;
    int presses() const { return presses_; }

    /// Calls the bound operation (reported once when it cannot be called).
    void Fire();

    void OnActivate() override;
    void OnDeactivate() override;
    static void Describe(TypeInfo<ActionBinding>& t);

private:
    int presses_ = 0;
};

}  // namespace engine::ui

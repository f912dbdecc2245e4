#pragma once
// An on/off switch: a tap flips `isOn`, shows or hides `graphic` (the check mark) and calls
// the bound operation, with the new state for a bool parameter or `argument` for an integer
// one. Setting `isOn` from code or data changes the look only.
#include <string>

#include "engine/ui/Selectable.h"

namespace engine::ui {

class Toggle final : public Selectable {
public:
    bool isOn = false;
    Ref<Graphic> graphic;  ///< drawn while on
    ObjectRef target;
    std::string component;
    std::string operation;
    int argument = 0;

    void Click() override;
    /// The check mark's visibility from `isOn`.
    void RefreshGraphic() const;

    static void Describe(TypeInfo<Toggle>& t);
};

}  // namespace engine::ui

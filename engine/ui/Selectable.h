#pragma once
// What the pointer can press: the base of Button and Toggle. A press that lands on an
// interactable selectable (on it or on any graphic inside it) belongs to it until release:
// it shows the pressed look while the pointer stays over it and clicks when released there.
// That press never reaches the game or the joystick.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine::ui {

class Graphic;

class Selectable : public Component {
public:
    bool interactable = true;
    /// Tinted by the state; none: the first graphic on this object.
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    /// Scale of the element while pressed (a tactile shrink), about its pivot.
    float pressedScale = 0.95f;

    Graphic* stateGraphic() const;
    /// Held by a press and the pointer is over it.
    bool pressed() const { return pressed_ && over_; }
    int clickCount() const { return clicks_; }

    /// What a completed tap does (the UI calls it; so may code and the driver).
    virtual void Click() = 0;

    // ---- used by the UI's pointer handling ----
    void BeginPress() { pressed_ = true; over_ = true; }
    void SetPointerOver(bool over) { over_ = over; }
    void EndPress() { pressed_ = false; over_ = false; }
    void OnDeactivate() override { EndPress(); }
    /// The tint the target graphic gets for the current state.
    Color stateColor() const { return !interactable ? disabledColor : pressed() ? pressedColor : normalColor; }

    static void Describe(TypeInfo<Selectable>& t);

protected:
    int clicks_ = 0;

private:
    bool pressed_ = false;
    bool over_ = false;
};

}  // namespace engine::ui

/*
 * Chooses the graphic that shows the state, preferring the explicit target over one on the same
 * object, and registers the fields. The result is null when neither exists.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

Graphic* Selectable::stateGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return gameObject().GetComponent<Graphic>();
}

// `clickCount` has a getter only, so it is registered for reading.
void Selectable::Describe(TypeInfo<Selectable>& t) {
    t.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("pressedScale", &Selectable::pressedScale)
        .Property("clickCount", [](const Selectable& s) { return s.clicks_; });
}

}  // namespace engine::ui

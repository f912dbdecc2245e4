#pragma once
// Something a UI element draws: the base of Image and Text. A Graphic with raycastTarget
// set takes the pointer at its rectangle: it is what a press lands on, what covers elements
// below it, and what keeps a press from reaching the game. On its own it draws nothing,
// which makes it an invisible pointer blocker.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class RectTransform;

class Graphic : public Component {
public:
    Color color;                ///< multiplies the look; alpha 0 draws nothing
    bool raycastTarget = true;  ///< takes the pointer at its rectangle

    /// A multiplier a button or toggle applies for its state (pressed, disabled, off), on top
    /// of `color`; not data.
    Color tint{1, 1, 1, 1};
    Color drawnColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }

    RectTransform* rectTransform() const;

    static void Describe(TypeInfo<Graphic>& t);
};

}  // namespace engine::ui

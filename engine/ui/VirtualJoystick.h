#pragma once
// The floating on-screen joystick. It appears where the primary pointer goes down outside
// the UI, its knob follows the drag within `radius`, it returns to zero on release, and it
// reports two axes in [−1, 1]. The keys, a gamepad and the driver feed the same axes
// (InputSystem); this component is how the game reads them and what the player sees.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/SpriteRef.h"

namespace engine::ui {

class VirtualJoystick final : public Component {
public:
    float radius = 120;            ///< knob travel for full deflection, canvas units
    SpriteRef baseSprite{"JoystickBase"};
    SpriteRef knobSprite{"JoystickKnob"};
    float baseSize = 300;          ///< canvas units across
    float knobSize = 140;
    Color color{1, 1, 1, 0.85f};
    /// Where it rests, shown when `showWhenIdle`, and where the driver's scripted finger
    /// lands; canvas units.
    Vec2 idlePosition{540, 480};
    bool showWhenIdle = false;

    /// In [−1, 1]; 0 when released.
    float Horizontal() const;
    float Vertical() const;
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }

    /// Where the base and the knob are drawn now (canvas units); false when hidden.
    bool Placement(Vec2& base, Vec2& knob) const;

    void OnActivate() override;
    void OnDeactivate() override;
    void Update() override;  ///< keeps the input system's radius and anchor in step

    static void Describe(TypeInfo<VirtualJoystick>& t);
};

}  // namespace engine::ui

#pragma once
// The joystick mover of the player: the stick's two axes (each −1..1; the keys and a gamepad
// feed the same axes) become a velocity and a facing. The first deflection while the level
// waits starts play (MainGame.PlayGame). Nothing moves while `canMove` is clear.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/VirtualJoystick.h"

namespace player {

class Character;  // the field of the same name below refers to it qualified

class PlayerController final : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> thisBody;
    engine::Ref<engine::ui::VirtualJoystick> joystick;  ///< the one on the object tagged "Joystick"
    /// Velocity per unit of deflection per second of physics step: with a 0.02 s step,
    /// 600 gives 12 m/s at full deflection on one axis.
    float moveSpeed = 300;
    bool move = false;  ///< the stick is deflected this frame
    /// Movement allowed; shared by every player (the tutorial guide writes it too).
    static inline bool canMove = true;
    engine::Ref<::player::Character> Character;
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame)

    void Start() override;
    void Update() override;
    void PhysicsStep() override;

    /// Sets the body's velocity from the stick, or stops it when the stick is released.
    void Move();

    static void Describe(engine::TypeInfo<PlayerController>& t);

private:
    engine::Vec2 Axes() const;
};

}  // namespace player

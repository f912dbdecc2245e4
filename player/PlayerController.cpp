/*
 * Turns the stick's deflection into a facing on every frame and into a velocity on every physics
 * step. Update reads the axes, sets `move`, turns the player and asks the level to start;
 * PhysicsStep then runs Move, which reads the axes afresh but relies on the `move` flag Update
 * left. Both stop while the shared canMove is clear.
 */
#include "player/PlayerController.h"

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "player/Character.h"

namespace player {

namespace {
namespace RC = engine::RigidbodyConstraints;
engine::InputSystem* Input() {
    engine::World* w = engine::World::Current();
    return w ? w->Get<engine::InputSystem>() : nullptr;
}
}  // namespace

void PlayerController::Start() {
    engine::World& w = gameObject().world();
    if (!thisBody) thisBody = GetComponent<engine::Rigidbody>();
    Character = GetComponent<player::Character>();
    MG = engine::FindByClass(w.FindWithTag("MainGame"), "MainGame");
    if (engine::GameObject* j = w.FindWithTag("Joystick")) joystick = j->GetComponent<engine::ui::VirtualJoystick>();
    // The flag is static and outlives a scene, so without this a level left with it clear would
    // hand the next one a player that cannot move.
    canMove = true;
}

engine::Vec2 PlayerController::Axes() const {
    if (const engine::ui::VirtualJoystick* j = joystick.get()) return {j->Horizontal(), j->Vertical()};
    // A scene without the on-screen joystick still steers from the same two axes.
    const engine::InputSystem* in = Input();
    return in ? in->axes() : engine::Vec2{};
}

void PlayerController::Update() {
    if (!canMove) return;
    const engine::InputSystem* in = Input();
    const bool down = in && in->pointerDown();
    // A press and a release in the same frame count as a press.
    const bool up = !down && in && in->pointerUp();
    if (down || up) {
        if (engine::Rigidbody* rb = thisBody.get()) {
            // Finger down: moves in its horizontal plane and turns only about the vertical.
            // Finger up: it must not turn at all while standing.
            rb->constraints = down ? RC::FreezePositionY | RC::FreezeRotationX | RC::FreezeRotationZ : RC::FreezeRotation;
        }
        // The finger-up constraints leave the height free, so both edges put the player back at y
        // = 0; after a press FreezePositionY holds it there.
        engine::Vec3 p = transform().position();
        transform().SetPosition({p.x, 0, p.z});
    }
    const engine::Vec2 a = Axes();
    if (a.x != 0 || a.y != 0) {
        // With no level controller the fallback is true, so such a scene counts as already
        // started. The frame that sends PlayGame does not turn the player.
        if (!engine::GetBool(MG.get(), "StartGame", !MG)) {
            engine::CallOp(MG.get(), "PlayGame");
        } else {
            const player::Character* c = Character.get();
            if (!c || (!c->ModeTornado && !c->UnRotateJoyStick))
                transform().SetRotation(engine::Quat::LookRotation({a.x, 0, a.y}));
        }
        move = true;
    } else {
        move = false;
    }
}

void PlayerController::PhysicsStep() {
    if (!canMove || !engine::GetBool(MG.get(), "StartGame", !MG)) return;
    Move();
}

// Also registered as an operation; a call made that way skips the canMove and StartGame checks of
// PhysicsStep.
void PlayerController::Move() {
    engine::Rigidbody* rb = thisBody.get();
    if (!rb) return;
    if (!move) {
        rb->SetVelocity({});
        return;
    }
    const engine::Vec2 a = Axes();
    // At the default 300 and a 0.02 s step k is 6: axes (1, 0) give 6 m/s, and (1, 1) about 8.5,
    // since each axis is scaled by itself.
    const float k = moveSpeed * engine::Time().fixedDeltaTime;
    rb->SetVelocity({a.x * k, 0, a.y * k});
}

void PlayerController::Describe(engine::TypeInfo<PlayerController>& t) {
    t.Field("thisBody", &PlayerController::thisBody)
        .Field("joystick", &PlayerController::joystick)
        .Field("moveSpeed", &PlayerController::moveSpeed)
        .Field("move", &PlayerController::move)
        .Field("Character", &PlayerController::Character)
        .Field("MG", &PlayerController::MG)
        .Op("Move", &PlayerController::Move);
}

}  // namespace player

#pragma once
// The wrecking ball: a free rigid body (tag "Bomb") that the rope rig joins to the player.
// Everything it does happens when it collides with something while play runs: it shatters
// walls ("Bricks"), topples towers ("Tower"), breaks prison parts ("Prison_Accessories"),
// strikes sparks from cage bars ("Cage"), knocks officers down ("Police") and bursts doors
// open ("Door"). The first tag that matches acts; any other does nothing.
//
// Lifecycle: spawned and falling (0 to 0.1 s), settling (until it no longer falls: its
// height is then held, and it moves only in its horizontal plane), swinging, and released
// at the escape (kinematic, UnConnect set, its rope end dropped with Connect).
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace player {

class Bomb final : public engine::Component {
public:
    /// m/s: the ball's own speed for knocking an officer down, and the contact's relative
    /// speed for sparks on cage bars (reached exactly counts).
    static constexpr float kHitSpeed = 5.0f;
    /// Seconds from start until the ball may settle.
    static constexpr float kSettleDelay = 0.1f;
    /// m/s: the ball has stopped falling once its vertical velocity is at least minus this.
    static constexpr float kSettledFall = 0.01f;
    /// Strength of the push that bursts a door open, away from the player (a one-step force).
    static constexpr float kDoorPush = 50.0f;

    engine::TemplateRef Slash_Fire;  ///< sparks where the ball strikes cage bars
    engine::TemplateRef Smoke;       ///< dust over a shattered wall or toppled tower
    engine::TemplateRef FX_Blood;    ///< on an officer with no armour left
    engine::TemplateRef Smoke_Toon;  ///< on an officer who still has armour (Health > 0)
    engine::ObjectRef Connect;       ///< the rope attachment point, a child of the ball
    engine::ObjectRef Character;     ///< the player (the level controller's Character)
    engine::ObjectRef Boss_Helicopter;
    std::vector<engine::ObjectRef> AllPolice;
    engine::Ref<engine::Rigidbody> RB;
    engine::Vec3 OffSetPosition;     ///< placement relative to the player on the long rope
    engine::Vec3 OriginalPosition;   ///< placement on the chain
    engine::Vec3 OriginalRotation;   ///< Euler degrees, placement on the chain
    bool UnConnect = false;          ///< the escape has begun: officers are no longer hit
    bool FreezRotation = false;      ///< no turning about the two horizontal axes
    bool StopVelocity = false;       ///< waiting to settle
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipWalls;       ///< a wall or a tower hit
    engine::ClipRef ClipCage;        ///< cage bars struck
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame)

    void Start() override;
    void PhysicsStep() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    /// Lets the ball go at the escape: its obstacle on, Connect a loose body dropping the
    /// rope's end.
    void UnConnectRope();

    static void Describe(engine::TypeInfo<Bomb>& t);

private:
    /// m/s, the ball's speed at the start of the current physics step. Contact hooks run
    /// after the step has resolved the contact, when the ball has already been stopped or
    /// turned by what it hit; the blow is judged by the speed it arrived with.
    float arrivalSpeed_ = 0;

    engine::Sequence Settle();
    void Haptic(const char* kind);
    void ChaseHelicopter();
    void HitPolice(engine::GameObject& officer, engine::Vec3 at);
    void HitDoor(engine::GameObject& door);
    void Spawn(const engine::TemplateRef& effect, engine::Vec3 at);
    void PlayOneShot(const engine::ClipRef& clip);
};

}  // namespace player

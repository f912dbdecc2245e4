#pragma once
// The rig on the main camera of every level scene: follows the player from a fixed offset
// with smoothing, shakes on explosions, widens the view while officers chase and narrows it
// again, snaps onto the player after the victory and turns to watch the escape vehicle
// drive off, and plays the defeat effect (slow motion easing back to normal speed, a tilt
// and zoom, a fade to grey and a depth-of-field blur).
//
// Other parts of the game reach it through the object tagged "MainCamera" by class name and
// only set its request flags (ZoomIn, ZoomOut, UnFollowCharacter, FollowVehicle) or call
// ShowShake() and Wasted(). The defeat effect runs on real time, so it completes while game
// time itself is slowed down.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class ColorGrading;
class PostVolume;
}  // namespace engine

namespace level {

class MainCamera final : public engine::Component {
public:
    static constexpr float kSmoothing = 4;            ///< follow factor, 1/s
    static constexpr float kWatchVehicleRange = 36;   ///< m: the vehicle is watched only this near
    static constexpr float kWatchTurn = 5;            ///< slerp factor per second toward the vehicle
    static constexpr float kSlowTimeScale = 0.35f;    ///< defeat slow motion
    static constexpr float kSlowDownRate = 2;         ///< time scale per real second
    static constexpr float kSlowHold = 2;             ///< game seconds at 0.35 before easing back
    static constexpr float kNormalTimeStep = 0.05f;   ///< time scale added per step
    static constexpr float kNormalTimeEvery = 0.5f;   ///< game seconds between steps
    static constexpr float kTiltRate = 5;             ///< degrees per real second
    static constexpr float kWastedFieldOfView = 50;   ///< degrees
    static constexpr float kWastedZoomRate = 10;      ///< degrees per real second
    static constexpr float kGreyRate = 0.5f;          ///< saturation per real second
    static constexpr float kFocusDistance = 0.1f;     ///< m: the blur's focus at the end
    static constexpr float kFocusRate = 5;            ///< m per real second
    static constexpr float kZoomRate = 20;            ///< degrees per game second (chase zoom)
    static constexpr float kShakeEvery = 0.01f;       ///< s between two shake offsets
    static constexpr float kShakeAmplitude = 0.5f;    ///< m, each of x and y in [−a, a]
    static constexpr float kShakeLength = 0.5f;       ///< s of shaking per ShowShake
    /// Camera angles at the end of the defeat tilt, degrees.
    static constexpr engine::Vec3 kWastedAngles{60, 0, 0};

    engine::ObjectRef Character;       ///< start-up: tag "Character"
    engine::ObjectRef Vehicle;         ///< start-up: tag "Vehicle"
    float OriginalFieldOfView = 45;    ///< degrees: the normal view
    float NewFieldOfView = 50;         ///< degrees: the wider view while officers chase
    float SmoothValue = kSmoothing;
    engine::Vec3 OffSet;               ///< m: camera position relative to the player
    engine::Vec3 OffSetShake;          ///< m: current shake displacement
    bool UnFollowCharacter = false;    ///< request: stop following (the player sits in the vehicle)
    bool FollowVehicle = false;        ///< request: watch the vehicle drive off
    bool ZoomIn = false;               ///< request: ease back to OriginalFieldOfView
    bool ZoomOut = false;              ///< request: ease out to NewFieldOfView
    bool ActiveShake = false;
    bool Black_White = false;
    bool Zoom = false;
    bool Blur = false;
    bool IsWated = false;              ///< the defeat effect is on; never cleared in a scene
    bool SlowMotion = false;
    engine::Ref<engine::ColorGrading> SL;  ///< start-up: on the camera object
    engine::Ref<engine::PostVolume> PPV;   ///< start-up: on the camera object, left disabled

    void Start() override;
    void PhysicsStep() override;
    void Update() override;
    void LateUpdate() override;

    void ShowShake();
    void Wasted();
    /// One step of the return to normal speed; schedules the next while time is slowed.
    void NormalTime();

    static void Describe(engine::TypeInfo<MainCamera>& t);

private:
    bool PlayerWon() const;
    void RunDefeatEffect(float realDt);
    void EaseFieldOfView(float target, float dt, bool& request);

    engine::Sequence Shake();
    engine::Sequence StopShake();
};

}  // namespace level

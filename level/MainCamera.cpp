/*
 * Drives the camera from request flags that the per-frame methods read. The physics step follows
 * the player and adds the shake; after a victory the late update takes over the position and locks
 * onto him, and once following is switched off it can turn toward the vehicle. The regular update
 * eases the field of view and runs the defeat effect on unscaled time. Most requests clear
 * themselves on reaching their target, while the shake flag is cleared by a timed sequence.
 */
#include "level/MainCamera.h"

#include <cmath>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/PostVolume.h"

namespace level {

namespace {

/// `angle` (degrees) moved by whole turns to lie within half a turn of `reference`, so an
/// angle read back as 359.9 eases toward 0 the short way.
float Near(float angle, float reference) {
    // The remainder lies in [−180, 180]. For 300 against a reference of 60 it is −120, so the
    // result is −60, the same direction as 300.
    return reference + std::remainder(angle - reference, 360.0f);
}

}  // namespace

void MainCamera::Start() {
    // Overwrites whatever the scene stored in this field, so the constant decides the smoothing
    // unless it is changed after start-up.
    SmoothValue = kSmoothing;
    engine::World& w = gameObject().world();
    Character = w.FindWithTag("Character");
    Vehicle = w.FindWithTag("Vehicle");
    SL = GetComponent<engine::ColorGrading>();
    PPV = GetComponent<engine::PostVolume>();
}

// Reads the player's state by name on each call. A missing player or component gives false, so the
// camera simply keeps its normal behaviour.
bool MainCamera::PlayerWon() const {
    return engine::GetBool(engine::FindByClass(Character.get(), "Character"), "Win");
}

// ---- following ------------------------------------------------------------------------------

void MainCamera::PhysicsStep() {
    const engine::GameObject* player = Character.get();
    // After the victory the late update sets the position, so this step stands aside and the two
    // do not compete.
    if (UnFollowCharacter || !player || PlayerWon()) return;
    engine::Transform& t = transform();
    const engine::Vec3 target = player->transform().position() + OffSet;
    // At factor 4 and a time step of 0.02 the camera closes 8 % of the remaining gap per step.
    engine::Vec3 p = engine::Lerp(t.position(), target, SmoothValue * engine::Time().deltaTime);
    // Added to the real position after smoothing, so the next step starts from the shaken place
    // and pulls it back toward the target.
    if (ActiveShake) p = p + OffSetShake;
    t.SetPosition(p);
}

void MainCamera::LateUpdate() {
    engine::Transform& t = transform();
    const engine::GameObject* player = Character.get();
    if (!UnFollowCharacter && player && PlayerWon()) {
        // From the victory until the player sits: locked on him, no smoothing, no shake.
        t.SetPosition(player->transform().position() + OffSet);
        return;
    }
    const engine::GameObject* vehicle = Vehicle.get();
    if (FollowVehicle && vehicle) {
        const engine::Vec3 to = vehicle->transform().position() - t.position();
        // The lower bound keeps a near-zero vector, which has no direction, out of the look
        // rotation.
        if (to.length() < kWatchVehicleRange && to.length() > 1e-4f) {
            const engine::Quat look = engine::Quat::LookRotation(to, engine::Vec3::up());
            t.SetRotation(engine::Quat::Slerp(t.rotation(), look, kWatchTurn * engine::Time().deltaTime));
        }
    }
}

// ---- effects --------------------------------------------------------------------------------

void MainCamera::Update() {
    const engine::FrameTime& time = engine::Time();
    if (IsWated) RunDefeatEffect(float(time.unscaledDeltaTime));
    // Zoom-out first: a frame that asks for both widens the view.
    if (ZoomOut) {
        ZoomIn = false;
        EaseFieldOfView(NewFieldOfView, float(time.deltaTime), ZoomOut);
    }
    if (ZoomIn) {
        ZoomOut = false;
        EaseFieldOfView(OriginalFieldOfView, float(time.deltaTime), ZoomIn);
    }
}

// The caller's own flag comes in by reference and is cleared on arrival. The step never passes the
// target and lands on it exactly, so the equality test holds; from 45 to 50 degrees at 20 per
// second takes a quarter of a second. Without a camera the request is dropped rather than left
// pending.
void MainCamera::EaseFieldOfView(float target, float dt, bool& request) {
    engine::Camera* cam = GetComponent<engine::Camera>();
    if (!cam) {
        request = false;
        return;
    }
    cam->fieldOfView = engine::MoveTowards(cam->fieldOfView, target, kZoomRate * dt);
    if (cam->fieldOfView == target) request = false;
}

// Four independent parts, each with its own flag, all stepped by real time so that the slowed
// clock does not stretch them.
void MainCamera::RunDefeatEffect(float realDt) {
    engine::FrameTime& time = gameObject().world().time();
    if (SlowMotion) {
        time.timeScale = engine::MoveTowards(time.timeScale, kSlowTimeScale, kSlowDownRate * realDt);
        if (time.timeScale == kSlowTimeScale) {
            // Scheduled once, because the flag is cleared right after. Left set, it would also
            // pull the scale back to 0.35 on every frame and undo the recovery. Two game seconds
            // at that scale last about 5.7 real seconds.
            Invoke("NormalTime", kSlowHold);
            SlowMotion = false;
        }
    }
    if (Zoom) {
        engine::Transform& t = transform();
        engine::Vec3 e = t.localEulerAngles();
        e = {Near(e.x, kWastedAngles.x), Near(e.y, kWastedAngles.y), Near(e.z, kWastedAngles.z)};
        // The rate applies to the angle vector as a whole: tilting 20 degrees about one axis takes
        // four real seconds.
        e = engine::MoveTowards(e, kWastedAngles, kTiltRate * realDt);
        t.SetLocalEulerAngles(e);
        engine::Camera* cam = GetComponent<engine::Camera>();
        if (cam) cam->fieldOfView = engine::MoveTowards(cam->fieldOfView, kWastedFieldOfView, kWastedZoomRate * realDt);
        // The angles come back through a quaternion, so "there" allows for its rounding.
        if ((!cam || cam->fieldOfView == kWastedFieldOfView) && engine::Distance(e, kWastedAngles) < 1e-3f) Zoom = false;
    }
    // Going from a saturation of 0 to −1 takes two real seconds.
    if (Black_White) {
        // Stays grey for the rest of the level: the flag is never cleared.
        if (engine::ColorGrading* sl = SL.get()) sl->saturation = engine::MoveTowards(sl->saturation, -1.0f, kGreyRate * realDt);
    }
    if (Blur) {
        engine::PostVolume* ppv = PPV.get();
        if (!ppv) {
            Blur = false;
        } else {
            ppv->focusDistance = engine::MoveTowards(ppv->focusDistance, kFocusDistance, kFocusRate * realDt);
            if (ppv->focusDistance == kFocusDistance) Blur = false;
        }
    }
}

void MainCamera::NormalTime() {
    engine::FrameTime& time = gameObject().world().time();
    if (time.timeScale < 1) {
        // 13 steps from 0.35; single precision ends a hair above 1 (1.0000001), which stops it.
        time.timeScale += kNormalTimeStep;
        // The wait is in game time, so early steps take longer: at a scale of 0.4, half a game
        // second is 1.25 real seconds.
        Invoke("NormalTime", kNormalTimeEvery);
    }
}

void MainCamera::Wasted() {
    // The volume is left disabled at start-up, so it must be switched on for the blur to show.
    if (engine::PostVolume* ppv = PPV.get()) ppv->SetEnabled(true);
    SlowMotion = Black_White = Zoom = Blur = IsWated = true;
}

// ---- shaking --------------------------------------------------------------------------------

void MainCamera::ShowShake() {
    // Set before the sequences start, since the shake loop tests it and the physics step ignores
    // the offset without it.
    ActiveShake = true;
    StartSequence(Shake());
    StartSequence(StopShake());
}

engine::Sequence MainCamera::Shake() {
    // Runs until a stop clears the shared flag: a second ShowShake does not extend the first.
    do {
        co_await engine::seconds(kShakeEvery);
        engine::Random& r = engine::Rand();
        const float x = r.Range(-kShakeAmplitude, kShakeAmplitude);
        const float y = r.Range(-kShakeAmplitude, kShakeAmplitude);
        OffSetShake = {x, y, 0};
    } while (ActiveShake);
}

engine::Sequence MainCamera::StopShake() {
    co_await engine::seconds(kShakeLength);
    ActiveShake = false;
}

// ---- registry -------------------------------------------------------------------------------

void MainCamera::Describe(engine::TypeInfo<MainCamera>& t) {
    // Other modules reach these members by the quoted strings, as the level controller does with
    // "Wasted" and "ZoomIn", so a rename must be made there too.
    t.Field("Character", &MainCamera::Character)
        .Field("Vehicle", &MainCamera::Vehicle)
        .Field("OriginalFieldOfView", &MainCamera::OriginalFieldOfView)
        .Field("NewFieldOfView", &MainCamera::NewFieldOfView)
        .Field("SmoothValue", &MainCamera::SmoothValue)
        .Field("OffSet", &MainCamera::OffSet)
        .Field("OffSetShake", &MainCamera::OffSetShake)
        .Field("UnFollowCharacter", &MainCamera::UnFollowCharacter)
        .Field("FollowVehicle", &MainCamera::FollowVehicle)
        .Field("ZoomIn", &MainCamera::ZoomIn)
        .Field("ZoomOut", &MainCamera::ZoomOut)
        .Field("ActiveShake", &MainCamera::ActiveShake)
        .Field("Black_White", &MainCamera::Black_White)
        .Field("Zoom", &MainCamera::Zoom)
        .Field("Blur", &MainCamera::Blur)
        .Field("IsWated", &MainCamera::IsWated)
        .Field("SlowMotion", &MainCamera::SlowMotion)
        .Field("SL", &MainCamera::SL)
        .Field("PPV", &MainCamera::PPV)
        .Op("ShowShake", &MainCamera::ShowShake)
        .Op("Wasted", &MainCamera::Wasted)
        .Op("NormalTime", &MainCamera::NormalTime);
}

}  // namespace level

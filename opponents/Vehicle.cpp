/*
 * Hands out seats, counts seated passengers and drives away once the count is complete. Start
 * fixes how many prisoners are expected; TakeSeat serves each arrival, and GoEscape is called
 * after seating. The call that completes the count reports the win, sets the camera flags, plays
 * the sounds and raises Go, which Update reads to move the vehicle until it arrives.
 */
#include "opponents/Vehicle.h"

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Animator.h"

namespace opponents {

void Vehicle::Start() {
    engine::World& w = gameObject().world();
    // Emptied first so that entries saved in the scene are not counted on top of the tagged ones;
    // the size decides when GoEscape fires.
    AllPrisonnier.clear();
    for (engine::GameObject* p : w.FindAllWithTag("Prisonnier")) AllPrisonnier.emplace_back(p);
    // A scene without the named point keeps the escape point it was given.
    if (engine::GameObject* escape = w.Find("Point Vehicle Escape")) PointVehicleEscape = &escape->transform();
    AS = GetComponent<engine::AudioSource>();
    MG = engine::FindByClass(w.FindWithTag("MainGame"), "MainGame");
}

engine::Transform* Vehicle::TakeSeat() {
    for (auto& seat : PointSitting) {
        engine::Transform* s = seat.get();
        if (!s) continue;
        // Clearing the entry in place marks the seat taken and keeps the order: A, B, C gives A
        // first and leaves empty, B, C, so the next call returns B.
        seat = engine::Ref<engine::Transform>();
        return s;
    }
    return nullptr;
}

engine::ObjectRef Vehicle::TakeSeatObject() {
    engine::Transform* seat = TakeSeat();
    return seat ? engine::ObjectRef(&seat->gameObject()) : engine::ObjectRef();
}

void Vehicle::GoEscape() {
    // Each call counts as one passenger, with no check of who calls. With four prisoners the fifth
    // call starts the escape.
    ++LengthOfPrisonnier;
    // Every prisoner of the level plus the player, who was tagged "Character" at start-up.
    if (Go || LengthOfPrisonnier < int(AllPrisonnier.size()) + 1) return;
    // Once only: a later passenger (a call after the car has arrived) must not win again.
    if (won_) return;
    // Both flags are set before YouWin, so a GoEscape call made from within it would return early.
    won_ = true;
    Go = true;
    engine::CallOp(MG.get(), "YouWin");
    if (Stairs)
        if (auto* anim = Stairs->GetComponent<engine::Animator>()) anim->SetEnabled(true);
    engine::World& w = gameObject().world();
    if (engine::Component* rig = engine::FindByClass(w.FindWithTag("MainCamera"), "MainCamera")) {
        engine::SetField(rig, "FollowVehicle", engine::Value::Bool(true));
        engine::SetField(rig, "ZoomIn", engine::Value::Bool(true));
    }
    if (AS) {
        AS->PlayOneShot(ClipCar);
        AS->PlayOneShot(ClipHappyPrisonnier);
    }
}

void Vehicle::Update() {
    if (AS) {
        const int sound = engine::Prefs().GetInt("Sound", 1);  // never written yet: on, as the boot writes it
        // Mute changes only when it disagrees with the setting; a value other than 0 or 1 leaves
        // it as it is.
        if (!AS->mute && sound == 0) AS->mute = true;
        else if (AS->mute && sound == 1) AS->mute = false;
    }
    if (!Go || !PointVehicleEscape) return;
    engine::Transform& t = transform();
    const engine::Vec3 to = PointVehicleEscape->position();
    // At 0.02 s a frame covers 25 * 0.02 = 0.5 m. MoveTowards stops on the target instead of
    // passing it, which is why the tiny kArrived tolerance can be met.
    t.SetPosition(engine::MoveTowards(t.position(), to, kDriveSpeed * engine::Time().deltaTime));
    if (engine::Distance(t.position(), to) <= kArrived) Go = false;
}

void Vehicle::Describe(engine::TypeInfo<Vehicle>& t) {
    t.Field("Stairs", &Vehicle::Stairs)
        .Field("AllPrisonnier", &Vehicle::AllPrisonnier)
        .Field("PointVehicleEscape", &Vehicle::PointVehicleEscape)
        .Field("PointVehicle", &Vehicle::PointVehicle)
        .Field("PointStairs", &Vehicle::PointStairs)
        .Field("PointSitting", &Vehicle::PointSitting)
        .Field("OriginalPosition", &Vehicle::OriginalPosition)
        .Field("OriginalRotation", &Vehicle::OriginalRotation)
        .Field("LengthOfPrisonnier", &Vehicle::LengthOfPrisonnier)
        .Field("Go", &Vehicle::Go)
        .Field("AS", &Vehicle::AS)
        .Field("ClipCar", &Vehicle::ClipCar)
        .Field("ClipHappyPrisonnier", &Vehicle::ClipHappyPrisonnier)
        .Field("MG", &Vehicle::MG)
        .Op("GoEscape", &Vehicle::GoEscape)
        .Op("TakeSeat", &Vehicle::TakeSeatObject);
}

}  // namespace opponents

/*
 * Moves one freed prisoner from his cell to a seat through three phases, each held in a flag:
 * running on the navigation agent, climbing, then moving to the seat. GoToVehicle starts the run,
 * ReachStairs ends it from either the trigger or the distance test, and Update carries out the
 * active phase. The last phase parents the prisoner to the vehicle and reports him to
 * Vehicle::GoEscape, which counts towards the win.
 */
#include "opponents/Prisonnier.h"

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Outline.h"
#include "opponents/Vehicle.h"

namespace opponents {

void Prisonnier::Start() {
    NMA = GetComponent<engine::NavMeshAgent>();
    AM = GetComponent<engine::Animator>();
    engine::World& w = gameObject().world();
    MG = engine::FindByClass(w.FindWithTag("MainGame"), "MainGame");
    if (engine::GameObject* v = w.FindWithTag("Vehicle")) Vehicle = v;
    // The highlight marks a prisoner still held; a scene may give its own colour and width.
    // A prisoner freed before it started (its prison opened in the first frame) stays plain.
    if (!OutOfPrison && !GetComponent<engine::Outline>()) gameObject().AddComponent<engine::Outline>();
}

void Prisonnier::SetAnimation(const char* name, bool on) {
    if (AM) AM->SetBool(name, on);
}

// Turns on the vertical axis only, by lifting or lowering the target to the prisoner's own height.
// A target straight above or below then coincides with his position and gives no direction, so the
// turn is skipped.
void Prisonnier::Face(engine::Vec3 target) {
    engine::Transform& t = transform();
    target.y = t.position().y;
    if (engine::Distance(target, t.position()) > 0) t.LookAt(target);
}

void Prisonnier::GoToVehicle(engine::Vec3 Point) {
    SetAnimation("IsRunning", true);
    // Detached with the world position kept, so he no longer moves with the object that held him.
    transform().SetParent(nullptr, true);
    if (NMA) NMA->SetEnabled(true);
    RunningToVehicle = true;
    ClimbStairs = false;
    GoToSitting = false;
    PointVehicle = {Point.x, transform().position().y, Point.z};
}

void Prisonnier::OnTriggerEnter(engine::Collider& other) {
    // The running test makes the trigger harmless after ReachStairs has run, so a second contact
    // cannot restart the climb.
    if (!RunningToVehicle || other.gameObject().tag != "Stairs") return;
    ReachStairs();
}

void Prisonnier::ReachStairs() {
    auto* car = Vehicle ? Vehicle->GetComponent<opponents::Vehicle>() : nullptr;
    // The agent must be off before climbing, because Update then sets the position directly and an
    // active agent would compete for it.
    if (NMA) NMA->SetEnabled(false);
    if (car && car->PointStairs) Face(car->PointStairs->position());
    RunningToVehicle = false;
    ClimbStairs = true;
}

void Prisonnier::Update() {
    engine::Transform& t = transform();
    const float dt = engine::Time().deltaTime;
    auto* car = Vehicle ? Vehicle->GetComponent<opponents::Vehicle>() : nullptr;
    if (RunningToVehicle) {
        // Taking the current height each frame makes the arrival test below a flat distance: a
        // slope under the runner does not keep him from arriving.
        const engine::Vec3 target{PointVehicle.x, t.position().y, PointVehicle.z};
        // Asked again only when the target has moved: a fresh request every frame would
        // replan the path every frame for the same point.
        if (NMA && (!hasRequested_ || engine::Distance(target, requested_) > 0.05f)) {
            NMA->SetDestination(target);
            requested_ = target;
            hasRequested_ = true;
        }
        if (engine::Distance(t.position(), target) <= kStairsArrival) ReachStairs();
    } else if (ClimbStairs) {
        if (!car || !car->PointStairs) return;
        const engine::Vec3 top = car->PointStairs->position();
        // The step scales with frame time: at 0.02 s it is 5 * 0.02 = 0.1 m.
        t.SetPosition(engine::MoveTowards(t.position(), top, kClimbSpeed * dt));
        if (engine::Distance(t.position(), top) > kStairsReached) return;
        engine::Transform* seat = car->TakeSeat();
        // Cleared in the frame that asks for a seat, so one prisoner cannot take a second one.
        ClimbStairs = false;
        // With every seat taken the prisoner waits at the top of the stairs, unseated.
        if (!seat) return;
        PointSetting = seat->position();
        AnglePointSitting = seat->eulerAngles();
        Face(PointSetting);
        GoToSitting = true;
    } else if (GoToSitting) {
        t.SetPosition(engine::MoveTowards(t.position(), PointSetting, kSeatSpeed * dt));
        if (engine::Distance(t.position(), PointSetting) > kSeatReached) return;
        if (AM && AM->GetBool("IsRunning")) AM->SetBool("IsRunning", false);
        // Removes the last gap of up to 0.025 m before the pose is fixed relative to the vehicle.
        t.SetPosition(PointSetting);
        t.SetEulerAngles(AnglePointSitting);
        GoToSitting = false;
        if (car) {
            // Parented before GoEscape, since this passenger may complete the count and set the
            // vehicle driving; he must already be its child to travel along.
            t.SetParent(&car->transform(), true);
            car->GoEscape();
        }
        SetAnimation("Sitting", true);
    }
}

void Prisonnier::Describe(engine::TypeInfo<Prisonnier>& t) {
    t.Field("Vehicle", &Prisonnier::Vehicle)
        .Field("PointSetting", &Prisonnier::PointSetting)
        .Field("AnglePointSitting", &Prisonnier::AnglePointSitting)
        .Field("PointVehicle", &Prisonnier::PointVehicle)
        .Field("RunningToVehicle", &Prisonnier::RunningToVehicle)
        .Field("ClimbStairs", &Prisonnier::ClimbStairs)
        .Field("GoToSitting", &Prisonnier::GoToSitting)
        .Field("OutOfPrison", &Prisonnier::OutOfPrison)
        .Field("AM", &Prisonnier::AM)
        .Field("NMA", &Prisonnier::NMA)
        .Field("MG", &Prisonnier::MG)
        .Op("GoToVehicle", &Prisonnier::GoToVehicle);
}

}  // namespace opponents

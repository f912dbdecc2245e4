/*
 * Turns one call of Open into a release in two steps. Start finds the tagged vehicle and player
 * and registers one prisoner for the arrows. Open marks the prisoners free, tells the player and
 * drops the cages at once, while GoEscape follows by timer and hands the vehicle's boarding point
 * to the prisoners. IsOpen is the latch that keeps the sequence from running twice.
 */
#include "opponents/Prison.h"

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/render/Outline.h"
#include "opponents/Cage.h"
#include "opponents/Prisonnier.h"
#include "opponents/Vehicle.h"

namespace opponents {

void Prison::Start() {
    engine::World& w = gameObject().world();
    if (engine::GameObject* v = w.FindWithTag("Vehicle")) Vehicle = engine::ObjectRef(v);
    if (engine::GameObject* c = w.FindWithTag("Character")) Character = engine::ObjectRef(c);
    // One prisoner stands for the prison on the off-screen arrows.
    for (const engine::ObjectRef& p : Prisonnier) {
        if (!p) continue;
        // The break below runs whether or not a WayPoint exists, so only the first non-empty entry
        // is ever offered.
        if (engine::Component* way = engine::FindAnyByClass("WayPoint"))
            engine::CallOp(way, "Search", {engine::Value::Object(p.get()->handle())});
        break;
    }
}

void Prison::Open() {
    if (IsOpen) return;
    // Set first: a player call below that breaks another wall of this prison must not open it twice.
    IsOpen = true;
    Invoke("GoEscape", kRunDelay);
    engine::Component* player = engine::FindByClass(Character.get(), "Character");
    for (const engine::ObjectRef& ref : Prisonnier) {
        engine::GameObject* p = ref.get();
        if (!p) continue;
        if (auto* outline = p->GetComponent<engine::Outline>()) p->RemoveComponent(outline);
        // Set before the run begins: WayPoint hides its arrow on this flag, and a prisoner whose
        // Start comes later adds no outline.
        if (auto* held = p->GetComponent<opponents::Prisonnier>()) held->OutOfPrison = true;
        // Sent once per prisoner found: entries A, empty, B give the player two calls.
        engine::CallOp(player, "GoToVehicle");
    }
    for (const engine::ObjectRef& ref : Cage)
        if (ref)
            if (auto* cage = ref->GetComponent<opponents::Cage>()) cage->DownCage();
    engine::CallOp(player, "SoundEscape");
}

void Prison::GoEscape() {
    engine::GameObject* v = Vehicle.get();
    auto* car = v ? v->GetComponent<opponents::Vehicle>() : nullptr;
    if (!car || !car->PointVehicle) return;  // nowhere to run: they stay where they are
    // Read when the delay has passed, so the runners aim at where the vehicle stands then.
    const engine::Vec3 point = car->PointVehicle->position();
    for (const engine::ObjectRef& ref : Prisonnier)
        if (ref)
            if (auto* p = ref->GetComponent<opponents::Prisonnier>()) p->GoToVehicle(point);
}

void Prison::Describe(engine::TypeInfo<Prison>& t) {
    t.Field("Prisonnier", &Prison::Prisonnier)
        .Field("Cage", &Prison::Cage)
        .Field("Vehicle", &Prison::Vehicle)
        .Field("Character", &Prison::Character)
        .Field("IsOpen", &Prison::IsOpen)
        .Op("Open", &Prison::Open)
        .Op("GoEscape", &Prison::GoEscape);
}

}  // namespace opponents

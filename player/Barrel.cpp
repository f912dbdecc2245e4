#include "player/Barrel.h"

#include <vector>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "level/ProgressKeys.h"
#include "player/TNTDebris.h"

namespace player {

void Barrel::OnCollisionEnter(const engine::Collision& c) { Touched(c.gameObject.get()); }

// A barrel laid out with a trigger around it (so a kinematic player brushing it counts too)
// hears the same two tags through its trigger.
void Barrel::OnTriggerEnter(engine::Collider& other) { Touched(&other.gameObject()); }

void Barrel::Touched(const engine::GameObject* other) {
    if (!other) return;
    // A collider of the ball or the player on a child object counts as the body it belongs to.
    auto counts = [](const engine::GameObject& o) { return o.CompareTag("Bomb") || o.CompareTag("Character"); };
    if (counts(*other)) return ShowTNT();
    for (const engine::Transform* up = other->transform().parent(); up; up = up->parent())
        if (counts(up->gameObject())) return ShowTNT();
}

void Barrel::ShowTNT() {
    if (burst_ || gameObject().destroying()) return;
    burst_ = true;
    engine::World& w = gameObject().world();
    const engine::Vec3 centre = transform().position();
    if (TNT) w.Spawn(TNT.name, centre + kBlastOffset, engine::Quat{});
    // The children as they are now: each one leaves the list as it is detached.
    const std::vector<engine::ObjectRef> staves = transform().children();
    for (const engine::ObjectRef& ref : staves)
        if (engine::GameObject* stave = ref.get()) LoosenStave(*stave, centre);
    engine::CallOp(engine::FindByClass(w.FindWithTag("MainCamera"), "MainCamera"), "ShowShake");
    // The long daily mission of the second set counts barrels.
    if (engine::Prefs().GetInt(keys::LengthOfMissions, 0) == 1)
        engine::Prefs().SetInt(keys::LengthMissionPanel03, engine::Prefs().GetInt(keys::LengthMissionPanel03, 0) + 1);
    w.Destroy(&gameObject());
}

void Barrel::LoosenStave(engine::GameObject& stave, engine::Vec3 centre) {
    if (!stave.activeSelf()) stave.SetActive(true);
    auto* rb = stave.GetComponent<engine::Rigidbody>();
    if (!rb) rb = stave.AddComponent<engine::Rigidbody>();
    rb->mass = kStaveMass;
    rb->isKinematic = false;
    if (!stave.GetComponent<engine::Collider>()) {
        // The stave's own convex shape when it is drawn as one. A box-drawn stave gets a box:
        // the same hull, and far cheaper to rebuild on every frame of its shrinking.
        const auto* mesh = stave.GetComponent<engine::MeshRenderer>();
        if (mesh && mesh->mesh == engine::MeshShape::Convex) stave.AddComponent<engine::MeshCollider>()->points = mesh->points;
        else stave.AddComponent<engine::BoxCollider>();
    }
    rb->AddExplosionForce(Force, centre, 0.0f);
    rb->AddForce(kStaveLift);
    if (!stave.GetComponent<TNTDebris>()) stave.AddComponent<TNTDebris>();
    stave.transform().SetParent(nullptr, true);
    if (FX_Broken) gameObject().world().Spawn(FX_Broken.name, stave.transform().position(), stave.transform().rotation(), &stave.transform());
}

void Barrel::Describe(engine::TypeInfo<Barrel>& t) {
    t.Field("TNT", &Barrel::TNT).Field("FX_Broken", &Barrel::FX_Broken).Field("Force", &Barrel::Force).Op("ShowTNT", &Barrel::ShowTNT);
}

}  // namespace player

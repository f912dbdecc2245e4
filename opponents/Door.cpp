#include "opponents/Door.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Animator.h"

namespace opponents {

void Door::Start() { AS = GetComponent<engine::AudioSource>(); }

void Door::OnTriggerEnter(engine::Collider& other) {
    if (Open) return;
    const std::string& tag = other.gameObject().tag;
    if (tag == "Police") Police = &other.gameObject();
    else if (tag == "Prisonnier" || tag == "Character") OpenDoor();
}

void Door::Update() {
    if (AS) {
        const int sound = engine::Prefs().GetInt("Sound", 1);  // never written yet: on, as the boot writes it
        if (!AS->mute && sound == 0) AS->mute = true;
        else if (AS->mute && sound == 1) AS->mute = false;
    }
    if (Open || !Police) return;
    if (engine::Distance(transform().position(), Police->transform().position()) <= kPoliceReach) OpenDoor();
}

void Door::OpenDoor() {
    if (Open) return;
    Open = true;
    if (AS) AS->PlayOneShot(ClipDoor);
    // The opening plays on the door's own animator or, when the leaf swings on a hinge
    // child, on the hinge's (an animator moves only its own object).
    engine::Animator* anim = GetComponent<engine::Animator>();
    if (!anim) anim = gameObject().GetComponentInChildren<engine::Animator>(true);
    if (anim) anim->SetEnabled(true);
    // The blocking box goes; a trigger box is the volume that opened the door and stays harmless.
    engine::BoxCollider* block = nullptr;
    for (auto* box : gameObject().GetComponents<engine::BoxCollider>())
        if (!box->isTrigger) { block = box; break; }
    if (block) gameObject().RemoveComponent(block);
}

void Door::Describe(engine::TypeInfo<Door>& t) {
    t.Field("Police", &Door::Police)
        .Field("Open", &Door::Open)
        .Field("AS", &Door::AS)
        .Field("ClipDoor", &Door::ClipDoor)
        .Op("OpenDoor", &Door::OpenDoor);
}

}  // namespace opponents

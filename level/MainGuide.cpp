#include "level/MainGuide.h"

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace level {

namespace {

void Show(const engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get()) g->SetActive(on);
}

const engine::ObjectRef& At(const std::vector<engine::ObjectRef>& list, std::size_t i) {
    static const engine::ObjectRef none;
    return i < list.size() ? list[i] : none;
}

}  // namespace

void MainGuide::Start() { Character = gameObject().world().FindWithTag("Character"); }

void MainGuide::Update() {
    if (!DisabledWall && engine::GetBool(engine::FindByClass(Police.get(), "Police"), "DeathPolice")) GuardDown();
    // The second hint has done its work once the prison is open: it would otherwise stay on
    // through the escape and under the level-complete screen.
    if (ActiveSignalColors && !secondHintDone_ && engine::GetBool(engine::FindByClass(Prison.get(), "Prison"), "IsOpen")) {
        secondHintDone_ = true;
        Show(At(TextGuide, 1), false);
        Show(At(Hand, 1), false);
    }
}

void MainGuide::GuardDown() {
    DisabledWall = true;
    Show(At(TextGuide, 0), false);
    Show(At(TextGuide, 2), true);
    Show(At(Hand, 0), false);
    Freeze(true);
    StartSequence(Resume());
    Show(Wall, false);
}

void MainGuide::Freeze(bool frozen) {
    engine::GameObject* player = Character.get();
    if (!player) return;
    // The mover's own switch is shared by every player and not reachable by name; switching
    // the mover off stops this player the same way (no stick reading, no steering, no
    // velocity), whatever the joystick does meanwhile.
    if (engine::Component* mover = engine::FindByClass(player, "PlayerController")) {
        if (frozen) engine::SetField(mover, "move", engine::Value::Bool(false));
        mover->SetEnabled(!frozen);
    }
    if (frozen)
        for (engine::Animator* anim : player->GetComponentsInChildren<engine::Animator>(true)) anim->SetBool("IsRunning", false);
    if (auto* rb = player->GetComponent<engine::Rigidbody>()) {
        if (frozen) {
            if (!rb->isKinematic) rb->SetVelocity({});
            rb->isKinematic = true;
        } else {
            // The player's own rule: his body is dynamic while a finger drags him, kinematic
            // while none does. Forcing it dynamic would leave a released player pushable.
            const engine::InputSystem* in = gameObject().world().Get<engine::InputSystem>();
            rb->isKinematic = !(in && in->pointerHeld());
        }
    }
    frozen_ = frozen;
}

engine::Sequence MainGuide::Resume() {
    co_await engine::seconds(kFreeze);
    Show(At(TextGuide, 1), true);
    Show(At(TextGuide, 2), false);
    Show(At(Hand, 1), true);
    ActiveSignalColors = true;
    Invoke("Signal", kSignalPeriod);
    Freeze(false);
}

void MainGuide::Signal() {
    if (!ActiveSignalColors || engine::GetBool(engine::FindByClass(Prison.get(), "Prison"), "IsOpen")) return;
    if (SignalColors.size() >= 2) {
        const engine::Color c = ChangeColors ? SignalColors[1] : SignalColors[0];
        // The bricks a wall's recipe makes are its children; once broken off they are not,
        // and stop blinking.
        for (const engine::ObjectRef& o : AllBrickPrison)
            if (engine::GameObject* g = o.get())
                for (engine::MeshRenderer* m : g->GetComponentsInChildren<engine::MeshRenderer>(true)) m->color = c;
    }
    ChangeColors = !ChangeColors;
    Invoke("Signal", kSignalPeriod);
}

void MainGuide::LateUpdate() {
    // A press during the freeze makes the player's body dynamic again (his own rule for a
    // dragging finger); after every frame step it is held kinematic, so the next physics
    // steps find it still.
    if (frozen_)
        if (engine::GameObject* player = Character.get())
            if (auto* rb = player->GetComponent<engine::Rigidbody>()) {
                if (!rb->isKinematic) rb->SetVelocity({});
                rb->isKinematic = true;
            }
    // After the camera rig has moved for this frame: the second hand keeps pointing at the
    // prison wherever the camera follows the player.
    engine::GameObject* hand = At(Hand, 1).get();
    engine::GameObject* target = HandTarget.get();
    if (!hand || !target || !hand->activeInHierarchy()) return;
    engine::GameObject* camObject = gameObject().world().FindWithTag("MainCamera");
    const auto* cam = camObject ? camObject->GetComponent<engine::Camera>() : nullptr;
    if (!cam) return;
    const engine::Vec3 p = cam->WorldToScreenPoint(target->transform().position() + HandTargetOffset);
    const engine::Vec3 at = hand->transform().position();
    hand->transform().SetPosition({p.x, p.y, at.z});
}

void MainGuide::Describe(engine::TypeInfo<MainGuide>& t) {
    t.Field("Prison", &MainGuide::Prison)
        .Field("Police", &MainGuide::Police)
        .Field("Wall", &MainGuide::Wall)
        .Field("Character", &MainGuide::Character)
        .Field("Hand", &MainGuide::Hand)
        .Field("TextGuide", &MainGuide::TextGuide)
        .Field("AllBrickPrison", &MainGuide::AllBrickPrison)
        .Field("ChangeColors", &MainGuide::ChangeColors)
        .Field("DisabledWall", &MainGuide::DisabledWall)
        .Field("ActiveSignalColors", &MainGuide::ActiveSignalColors)
        .Field("SignalColors", &MainGuide::SignalColors)
        .Field("HandTarget", &MainGuide::HandTarget)
        .Field("HandTargetOffset", &MainGuide::HandTargetOffset)
        .Op("Signal", &MainGuide::Signal);
}

}  // namespace level

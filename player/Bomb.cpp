/*
 * Runs the wrecking ball from its settling to its release. Start caches references and starts a
 * short timer, after which Update waits for the ball to stop falling and then locks its height.
 * PhysicsStep records the speed going into each step, and OnCollisionEnter, which hears the result
 * of that step, picks one reaction from the tag of the object hit. Other classes are reached by
 * name through CallOp, GetBool and SetField, so the strings used here have to match what those
 * classes register.
 */
#include "player/Bomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/prefs/Prefs.h"
#include "level/ProgressKeys.h"
#include "engine/core/ByName.h"
#include "player/PropBreaking.h"

namespace player {

// Reaching other modules' classes by registered name (engine/core/ByName.h).
using engine::CallOp;
using engine::FindAnyByClass;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;
using engine::SetField;

namespace {
constexpr int kHorizontalTurns = engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
}  // namespace

void Bomb::Start() {
    RB = GetComponent<engine::Rigidbody>();
    if (FreezRotation && RB) RB->constraints |= kHorizontalTurns;
    // The sequence only raises StopVelocity after the delay. Update does the actual locking, so a
    // ball that is still falling when the delay ends keeps falling until it lands.
    StartSequence(Settle());
    engine::World& w = gameObject().world();
    AS = GetComponent<engine::AudioSource>();
    Boss_Helicopter = w.FindWithTag("Helicopter");
    AllPolice.assign(0, {});
    for (engine::GameObject* o : w.FindAllWithTag("Police")) AllPolice.emplace_back(o);
    MG = FindByClass(w.FindWithTag("MainGame"), "MainGame");
    Character = GetObject(MG.get(), "Character");
    // A yard without a level controller, or one whose controller names no player yet: the
    // object tagged "Character" is the player.
    if (!Character) Character = w.FindWithTag("Character");
}

// Opens the settling stage by setting a flag and touches no physics itself. Update clears the flag
// again once the height is locked, so this stage runs once per start.
engine::Sequence Bomb::Settle() {
    co_await engine::seconds(kSettleDelay);
    StopVelocity = true;
}

void Bomb::Update() {
    // The preference is read every frame, so a change of the setting is heard at once. Only 0 and
    // 1 are acted on; another stored value leaves the mute state as it was.
    if (engine::AudioSource* as = AS.get()) {
        const int sound = engine::Prefs().GetInt(keys::Sound, 1);
        if (sound == 0) as->mute = true;
        else if (sound == 1) as->mute = false;
    }
    engine::Rigidbody* rb = RB.get();
    // A vertical speed of -0.5 m/s keeps the ball waiting, while -0.01, zero or a rising ball
    // counts as settled.
    if (!StopVelocity || !rb || rb->velocity().y < -kSettledFall) return;
    // The bits are added to those already set, so constraints that came with the body survive.
    rb->constraints |= engine::RigidbodyConstraints::FreezePositionY;
    if (FreezRotation) rb->constraints |= kHorizontalTurns;
    if (engine::GameObject* player = Character.get()) {
        // The marker on the player gets the ball's offset from him, measured at the moment of
        // settling while the height is already fixed.
        if (engine::GameObject* point = GetObject(FindByClass(player, "Character"), "PointChildBall"))
            point->transform().SetLocalPosition(transform().position() - player->transform().position());
    }
    // Clearing the flag makes the lock and the marker placement happen once rather than on every
    // frame.
    StopVelocity = false;
}

void Bomb::PhysicsStep() {
    // Physics-step hooks run before the world steps, so this is the speed going into it.
    arrivalSpeed_ = RB ? RB->velocity().length() : 0.0f;
}

void Bomb::OnCollisionEnter(const engine::Collision& c) {
    // Without a level controller play counts as running (a yard with no level flow).
    if (!GetBool(MG.get(), "StartGame", !MG)) return;
    engine::GameObject* other = c.gameObject.get();
    // An object already on its way out may still report a contact. Ignoring it keeps one prop from
    // being broken twice.
    if (!other || other->destroying()) return;
    const engine::Vec3 here = transform().position();
    // Effects go where the bodies touch; a contact reported without points uses the ball.
    const engine::Vec3 at = c.contacts.empty() ? here : c.contacts.front().point;
    // Walls, towers and prison parts give way at any contact speed. Only the cage and police
    // branches compare a speed with kHitSpeed.
    if (other->CompareTag("Bricks")) {
        PlayOneShot(ClipWalls);
        Haptic("Heavy");
        ShatterWall(*other, here, 1.0f, Smoke.name);
        ChaseHelicopter();
    } else if (other->CompareTag("Tower")) {
        PlayOneShot(ClipWalls);
        Haptic("Heavy");
        ToppleTower(*other, here, 1.0f, Smoke.name);
        ChaseHelicopter();
    } else if (other->CompareTag("Prison_Accessories")) {
        PlayOneShot(engine::ClipRef{GetName(FindByClass(other, "PrisonAccessories"), "ClipExpload")});
        Haptic("Heavy");
        BreakPrisonPart(*other);
        ChaseHelicopter();
    } else if (other->CompareTag("Cage")) {
        // This leaves before the sound and the haptic, so a ball resting against the bars stays
        // silent: 4.9 m/s does nothing, 5.0 strikes sparks.
        if (c.relativeVelocity.length() < kHitSpeed) return;
        PlayOneShot(ClipCage);
        Haptic("Medium");
        Spawn(Slash_Fire, at);
    } else if (other->CompareTag("Police")) {
        HitPolice(*other, at);
    } else if (other->CompareTag("Door")) {
        HitDoor(*other);
    }
}

void Bomb::HitPolice(engine::GameObject& officer, engine::Vec3 at) {
    engine::Component* police = FindByClass(&officer, "Police");
    // A blow counts only while the level is undecided, the rope still holds and the officer is
    // alive. UnConnect is set from outside by Character::UnConnectRope.
    if (GetBool(MG.get(), "Lose") || GetBool(FindByClass(Character.get(), "Character"), "Win") || UnConnect ||
        GetBool(police, "DeathPolice"))
        return;
    engine::Rigidbody* rb = RB.get();
    if (!rb || arrivalSpeed_ < kHitSpeed) return;
    // The armour is read before the blow takes a step off it.
    Spawn(GetInt(police, "Health") > 0 ? Smoke_Toon : FX_Blood, at);
    engine::GameObject* player = Character.get();
    CallOp(police, "Death", {engine::Value::Object(player ? player->handle() : engine::Handle{})});
    // The list is taken again after the Death call, so the alarm below goes to the objects that
    // carry the tag once the blow has had its effect.
    AllPolice.clear();
    for (engine::GameObject* o : gameObject().world().FindAllWithTag("Police")) AllPolice.emplace_back(o);
    ChaseHelicopter();
    for (const engine::ObjectRef& o : AllPolice) CallOp(FindByClass(o.get(), "Police"), "ChaseCharacter");
    Haptic("Medium");
}

void Bomb::HitDoor(engine::GameObject& door) {
    if (auto* body = door.GetComponent<engine::Rigidbody>()) {
        // A kinematic body ignores forces, so it has to be released before the push.
        body->isKinematic = false;
        // Pushed away from the player; with no player, away from the ball.
        const engine::GameObject* player = Character.get();
        const engine::Vec3 from = player ? player->transform().position() : transform().position();
        body->AddExplosionForce(kDoorPush, from, 0.0f);
    }
    // Without its tag the door matches no branch in OnCollisionEnter, so later contacts neither
    // push it again nor release it again.
    door.tag = "Untagged";
}

void Bomb::UnConnectRope() {
    // The obstacle is switched on before the check on Connect, so a ball without an attachment
    // point still blocks navigation.
    if (auto* obstacle = GetComponent<engine::NavMeshObstacle>()) obstacle->SetEnabled(true);
    engine::GameObject* point = Connect.get();
    if (!point) return;
    if (!point->GetComponent<engine::Rigidbody>()) point->AddComponent<engine::Rigidbody>();
    if (auto* box = point->GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
    point->transform().SetParent(nullptr, true);
}

void Bomb::Haptic(const char* kind) { CallOp(MG.get(), "Haptic", {engine::Value::String(kind)}); }

void Bomb::ChaseHelicopter() {
    CallOp(FindByClass(Boss_Helicopter.get(), "Helicopter"), "ChaseCharacter");
}

void Bomb::Spawn(const engine::TemplateRef& effect, engine::Vec3 at) {
    // An unset template is a valid setup and simply shows no effect.
    if (effect) gameObject().world().Spawn(effect.name, at, engine::Quat{});
}

void Bomb::PlayOneShot(const engine::ClipRef& clip) {
    if (engine::AudioSource* as = AS.get(); as && clip) as->PlayOneShot(clip);
}

// These names are the contract with other classes: Character sets "UnConnect" and calls
// "UnConnectRope" through them, so renaming one here silently cuts that link.
void Bomb::Describe(engine::TypeInfo<Bomb>& t) {
    t.Field("Slash_Fire", &Bomb::Slash_Fire)
        .Field("Smoke", &Bomb::Smoke)
        .Field("FX_Blood", &Bomb::FX_Blood)
        .Field("Smoke_Toon", &Bomb::Smoke_Toon)
        .Field("Connect", &Bomb::Connect)
        .Field("Character", &Bomb::Character)
        .Field("Boss_Helicopter", &Bomb::Boss_Helicopter)
        .Field("AllPolice", &Bomb::AllPolice)
        .Field("RB", &Bomb::RB)
        .Field("OffSetPosition", &Bomb::OffSetPosition)
        .Field("OriginalPosition", &Bomb::OriginalPosition)
        .Field("OriginalRotation", &Bomb::OriginalRotation)
        .Field("UnConnect", &Bomb::UnConnect)
        .Field("FreezRotation", &Bomb::FreezRotation)
        .Field("StopVelocity", &Bomb::StopVelocity)
        .Field("AS", &Bomb::AS)
        .Field("ClipWalls", &Bomb::ClipWalls)
        .Field("ClipCage", &Bomb::ClipCage)
        .Field("MG", &Bomb::MG)
        .Op("UnConnectRope", &Bomb::UnConnectRope);
}

}  // namespace player

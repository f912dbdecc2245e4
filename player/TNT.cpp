/*
 * Runs one expanding blast. Start collects the references and calls Explode, which plays the
 * sound, spawns the effects and raises GrowUPRadius; from then on Update enlarges Radius and has
 * ApplyBlast query the sphere until the full radius is reached. ApplyBlast sorts its finds by tag,
 * handing props to the shared breaking procedures and officers to HitPolice. The level controller,
 * officers and helicopter are called by registered name.
 */
#include "player/TNT.h"

#include <algorithm>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "level/ProgressKeys.h"
#include "player/Character.h"
#include "player/PropBreaking.h"

namespace player {

using engine::CallOp;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;

namespace {

/// The object whose tag says what a collider is: its own when tagged, else the object of
/// the body it belongs to (an officer's capsules hang on child objects of his body).
engine::GameObject* TaggedOwner(engine::Collider& c) {
    engine::GameObject* own = &c.gameObject();
    if (!own->CompareTag("Untagged")) return own;
    // Without this step up to the body, an officer's untagged capsule would match none of the tags
    // in ApplyBlast. It also brings his several capsules down to one owner, which the
    // once-per-frame check needs.
    if (engine::Rigidbody* rb = c.attachedRigidbody()) return &rb->gameObject();
    return own;
}

}  // namespace

void TNT::Start() {
    engine::World& w = gameObject().world();
    AS = GetComponent<engine::AudioSource>();
    AllPolice.clear();
    for (engine::GameObject* o : w.FindAllWithTag("Police")) AllPolice.emplace_back(o);
    Boss_Helicopter = w.FindWithTag("Helicopter");
    MG = FindByClass(w.FindWithTag("MainGame"), "MainGame");
    Character = GetObject(MG.get(), "Character");
    // The level controller's field wins; the tag search serves a scene where that gives no object.
    if (!Character) Character = w.FindWithTag("Character");
    // The sound switch is read once: the blast is over long before anyone could change it.
    if (engine::AudioSource* as = AS.get()) {
        // A preference never saved reads as 1, sound on. A value other than 0 or 1 leaves the
        // source's own mute setting alone.
        const int sound = engine::Prefs().GetInt(keys::Sound, 1);
        if (sound == 0) as->mute = true;
        else if (sound == 1) as->mute = false;
    }
    // Comes last because it plays through AS, which must already be found and have its mute set.
    Explode();
}

void TNT::Explode() {
    if (engine::AudioSource* as = AS.get(); as && ClipTNT) as->PlayOneShot(ClipTNT);
    const engine::Vec3 here = transform().position();
    Spawn(EffectSmokeTNT, here);
    Spawn(FX_Explosion_Barrel, here, engine::Quat::Euler({90, 0, 0}));
    GrowUPRadius = true;
}

void TNT::Update() {
    if (!GrowUPRadius) return;
    if (Radius < RangeRadius) {
        // Grown before the query, so a blast starting at 0 never tests an empty sphere. With 0.02
        // s frames a 5 m blast tests 1, 2, 3, 4 and 5 m; MoveTowards stops exactly at RangeRadius,
        // and the frame after that only clears the flag.
        Radius = engine::MoveTowards(Radius, RangeRadius, kGrowSpeed * engine::Time().deltaTime);
        ApplyBlast();
    } else {
        GrowUPRadius = false;
    }
}

void TNT::ApplyBlast() {
    const engine::Vec3 centre = transform().position();
    // Each object is handled once per frame, however many of its colliders lie inside.
    std::vector<const engine::GameObject*> done;
    for (engine::Collider* c : engine::Physics::OverlapSphere(centre, Radius)) {
        engine::GameObject* o = TaggedOwner(*c);
        if (!o || o->destroying() || std::find(done.begin(), done.end(), o) != done.end()) continue;
        // The list lasts for one call, so an officer still inside on the next frame is handled
        // again.
        done.push_back(o);
        if (o->CompareTag("Bricks")) {
            WallSound();
            Haptic("Heavy");
            ShatterWall(*o, centre, kWallFactor, Smoke.name);
            // ShatterWall alerts the officers but not the helicopter, so that call is made here.
            ChaseHelicopter();
        } else if (o->CompareTag("Tower")) {
            WallSound();
            Haptic("Heavy");
            // At an ExplosionForce of 2 a tower piece is pushed with 2 newtons, where a wall piece
            // gets 20.
            ToppleTower(*o, centre, kTowerFactor, Smoke.name);
            ChaseHelicopter();
        } else if (o->CompareTag("Prison_Accessories")) {
            // The clip's name is read from the part before BreakPrisonPart destroys it, and the
            // blast's own source plays it.
            if (engine::AudioSource* as = AS.get())
                if (engine::ClipRef clip{GetName(FindByClass(o, "PrisonAccessories"), "ClipExpload")}; clip) as->PlayOneShot(clip);
            Haptic("Heavy");
            BreakPrisonPart(*o);
            ChaseHelicopter();
        } else if (o->CompareTag("Police")) {
            HitPolice(*o);
        }
    }
}

void TNT::HitPolice(engine::GameObject& officer) {
    engine::World& w = gameObject().world();
    AllPolice.clear();
    for (engine::GameObject* p : w.FindAllWithTag("Police")) AllPolice.emplace_back(p);
    engine::Component* police = FindByClass(&officer, "Police");
    // An officer already dead is passed over, so a blast still growing across him adds no blood,
    // alarm or haptic.
    if (!police || GetBool(police, "DeathPolice")) return;
    CallOp(police, "Death", {engine::Value::Object(gameObject().handle())});
    // The list includes the officer just hit, so he gets the chase call too, after his Death call.
    for (const engine::ObjectRef& p : AllPolice) CallOp(FindByClass(p.get(), "Police"), "ChaseCharacter");
    // Read after the Death call, so the health that call leaves decides: 0 spawns blood, 1 or more
    // does not.
    if (GetInt(police, "Health") < 1) Spawn(FX_Blood, officer.transform().position());
    // The noise gives away a player hidden after a revive; the police disguise still holds.
    if (engine::GameObject* player = Character.get())
        if (auto* ch = player->GetComponent<player::Character>(); ch && ch->InvisibleFromPolice && !ch->ModePolice)
            ch->InvisibleFromPolice = false;
    ChaseHelicopter();
    Haptic("Medium");
}

// Walls and towers share this one flag, so a blast that breaks five of them plays the clip once
// instead of stacking five copies. The flag is set even when there is no source or clip.
void TNT::WallSound() {
    if (StopShotClip) return;
    if (engine::AudioSource* as = AS.get(); as && ClipWalls) as->PlayOneShot(ClipWalls);
    StopShotClip = true;
}

void TNT::Haptic(const char* kind) { CallOp(MG.get(), "Haptic", {engine::Value::String(kind)}); }

// Runs for each prop broken and each living officer hit, so one blast may repeat the order many
// times.
void TNT::ChaseHelicopter() { CallOp(FindByClass(Boss_Helicopter.get(), "Helicopter"), "ChaseCharacter"); }

// An effect left unset is skipped, so a template may do without it.
void TNT::Spawn(const engine::TemplateRef& effect, engine::Vec3 at, engine::Quat rotation) {
    if (effect) gameObject().world().Spawn(effect.name, at, rotation);
}

void TNT::Describe(engine::TypeInfo<TNT>& t) {
    t.Field("Smoke", &TNT::Smoke)
        .Field("FX_Explosion_Barrel", &TNT::FX_Explosion_Barrel)
        .Field("EffectSmokeTNT", &TNT::EffectSmokeTNT)
        .Field("FX_Blood", &TNT::FX_Blood)
        .Field("Character", &TNT::Character)
        .Field("Boss_Helicopter", &TNT::Boss_Helicopter)
        .Field("AllPolice", &TNT::AllPolice)
        .Field("Radius", &TNT::Radius)
        .Field("RangeRadius", &TNT::RangeRadius)
        .Field("GrowUPRadius", &TNT::GrowUPRadius)
        .Field("StopShotClip", &TNT::StopShotClip)
        .Field("AS", &TNT::AS)
        .Field("ClipWalls", &TNT::ClipWalls)
        .Field("ClipTNT", &TNT::ClipTNT)
        .Field("MG", &TNT::MG);
}

}  // namespace player

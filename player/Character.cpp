/*
 * Drives the player through play, capture, revival and escape. Update turns the pointer into
 * dragging, powers and animation, while PhysicsStep pulls in coins, finds the ground and launches
 * attacks. YouLose and Revived form a pair that freezes and restores him; GoToVehicle counts freed
 * prisoners and ends in StartEscape, after which Boarding carries him to his seat one stage at a
 * time. The flags Wasted, Win and RunningToVehicle decide which of these paths may act, and
 * PlayerController::canMove is shared with the movement code. The level controller, officers,
 * balls and vehicle are reached by registered name.
 */
#include "player/Character.h"

#include <algorithm>
#include <string_view>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ParticleRope.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/ParticleSystem.h"
#include "level/ProgressKeys.h"
#include "player/PlayerController.h"

namespace player {

using engine::CallOp;
using engine::FindByClass;
using engine::GetBool;

namespace {
// Asks for the input system anew on each call and gives null without a current world, so callers
// have to check the result.
engine::InputSystem* Input() {
    engine::World* w = engine::World::Current();
    return w ? w->Get<engine::InputSystem>() : nullptr;
}
// Replaces the list instead of adding to it, so it can be called again to refresh one.
void Collect(std::vector<engine::ObjectRef>& out, engine::World& w, const char* tag) {
    out.clear();
    for (engine::GameObject* o : w.FindAllWithTag(tag)) out.emplace_back(o);
}
// Gives the target the viewer's own height, so that turning toward it yields a level direction and
// does not tilt the body.
engine::Vec3 Flat(engine::Vec3 target, float y) { return {target.x, y, target.z}; }
}  // namespace

void Character::Start() {
    engine::World& w = gameObject().world();
    RB = GetComponent<engine::Rigidbody>();
    AS = GetComponent<engine::AudioSource>();
    NMA = GetComponent<engine::NavMeshAgent>();
    PC = GetComponent<PlayerController>();
    AM = GetComponent<engine::Animator>();
    Collect(Bomb, w, "Bomb");
    Boss_Helicopter = w.FindWithTag("Helicopter");
    MG = FindByClass(w.FindWithTag("MainGame"), "MainGame");
    Vehicle = w.FindWithTag("Vehicle");
    Collect(AllPolice, w, "Police");
    // The size of this list is the number of prisoners to free. It is taken before any escape
    // because StartEscape tags the player himself "Prisonnier", and a list collected later would
    // count him too.
    Collect(AllPrisonnier, w, "Prisonnier");
    if (ModeTornado && AS) AS->volume = 0.5f;
    // The glasses and the laser's origin are shown for as long as the power is on. The beam,
    // FX_Laser, is switched separately with the drag.
    if (ModeCyclops) {
        Show(PointLaser, true);
        Show(Laser_Glasses, true);
    }
}

void Character::Update() {
    if (engine::AudioSource* as = AS.get()) {
        const int sound = engine::Prefs().GetInt(keys::Sound, 1);
        if (sound == 0) as->mute = true;
        else if (sound == 1) as->mute = false;
    }
    // Runs ahead of the Win check below because its stages begin only after StartEscape has set
    // Win.
    Boarding();
    // Without a level controller the default given here is true, so play counts as running.
    const bool started = GetBool(MG.get(), "StartGame", !MG);
    // Once he is caught or escaping the pointer is ignored, so a new press cannot make his body
    // dynamic again or change his disguise.
    if (!Win && !Wasted) {
        const engine::InputSystem* in = Input();
        if (in && in->pointerDown()) {
            IsDrag = true;
            // The body answers to physics only while the pointer is held. On release it becomes
            // kinematic, so contacts and the rope cannot drag him about while he stands.
            if (engine::Rigidbody* rb = RB.get()) rb->isKinematic = false;
            // The disguise works only while standing still: a press exposes him and a release
            // hides him again.
            if (ModePolice) TakeOffDisguise(true);
        } else if (in && in->pointerUp()) {
            IsDrag = false;
            if (engine::Rigidbody* rb = RB.get()) rb->isKinematic = true;
            if (ModePolice) PutOnDisguise();
            if (ModeTornado) {
                ActiveTornado = false;
                Show(FX_Tornado, false);
            }
            if (ModeCyclops) Show(FX_Laser, false);
        }
        // IsDrag is recorded even before play starts, so a finger already down when StartGame
        // turns true takes effect at once.
        if (started && IsDrag) {
            if (ModeTornado) {
                // ActiveTornado remembers that the effect is already on, so it is switched on once
                // per drag. The release branch and YouLose clear it.
                if (!ActiveTornado) {
                    ActiveTornado = true;
                    Show(FX_Tornado, true);
                }
                if (engine::GameObject* cloth = ClothCharacter.get())
                    cloth->transform().Rotate({0, kTornadoSpin * engine::Time().deltaTime, 0});
            }
            if (ModeCyclops) {
                SetAnim("Idle Cyclops", true);
                Show(FX_Laser, true);
            }
        } else if (started && ModeCyclops) {
            SetAnim("Idle Cyclops", false);
        }
    }
    const PlayerController* pc = PC.get();
    // StartEscape turns canMove off, which also keeps this block from clearing the IsRunning
    // animation that the run to the vehicle needs.
    if (PlayerController::canMove && started && pc) {
        if (pc->move) {
            const engine::Rigidbody* rb = RB.get();
            // Waiting for the source to fall silent keeps the walking clip from being started
            // again on every frame.
            if (rb && rb->velocity().length() >= kStepSoundSpeed && AS && !AS->isPlaying()) PlayOneShot(ClipWalking);
            if (!ModeTornado) {
                SetAnim("Idle Cyclops", false);
                SetAnim("IsRunning", true);
            }
        } else {
            SetAnim("IsRunning", false);
        }
    }
    // PhysicsStep decides whether the ground takes prints, and Rate holds the earliest time for
    // the next one. With Timer at 0.3, a print at 10.0 blocks further ones until after 10.3.
    if (const engine::Rigidbody* rb = RB.get();
        rb && ActiveFootStep && rb->velocity().length() > kFootprintSpeed && engine::Time().fixedTime > Rate) {
        // SwitchFoot picks entry 0 or 1 of Foot and flips after each attempt, so the prints
        // alternate.
        ManageFootStep(SwitchFoot ? 1 : 0);
        SwitchFoot = !SwitchFoot;
        Rate = float(engine::Time().fixedTime) + Timer;
    }
}

// The coin pull and the ground probe work whether or not play has started, and only the run to the
// vehicle suspends them. Attacks and powers come after the StartGame, Lose and Win check.
void Character::PhysicsStep() {
    if (RunningToVehicle) return;
    const engine::Vec3 here = transform().position();
    const float step = kMagnetSpeed * engine::Time().fixedDeltaTime;
    for (engine::Collider* c : engine::Physics::OverlapSphere(here, kMagnetRadius, MaskMoney, true)) {
        // Only coins: a mask that takes in the coins' layer may share it with walls and props,
        // which must not slide toward the player.
        if (!c->gameObject().CompareTag("Money")) continue;
        engine::Transform& coin = c->gameObject().transform();
        coin.SetPosition(engine::MoveTowards(coin.position(), here, step));
    }
    // From just above the soles: the player stands with his position on the ground's very
    // surface, where a ray starting exactly there can slip past it. His own colliders do not
    // count: those of his body are not even measured (the ray starts inside his capsule).
    const engine::ColliderHit* ground = nullptr;
    const auto hits = engine::Physics::RaycastAll(here + engine::Vec3{0, kProbeLift, 0}, engine::Vec3::up() * -1.0f,
                                                  engine::Physics::Infinity, engine::Physics::AllLayers, false,
                                                  GetComponent<engine::Rigidbody>());
    // The nearest hit is chosen by comparing distances, so nothing depends on the order of the
    // list. The pointer refers into hits, which must therefore stay unchanged until ground has
    // been used.
    for (const engine::ColliderHit& h : hits)
        if (h.gameObject && h.gameObject != &gameObject() && !h.gameObject->transform().IsChildOf(transform()) &&
            (!ground || h.distance < ground->distance))
            ground = &h;
    // With nothing below him, Hit and ActiveFootStep keep their last values.
    if (ground) {
        Hit = ground->gameObject;
        ActiveFootStep = ground->gameObject->CompareTag("Step");
    }
    if (!GetBool(MG.get(), "StartGame", !MG) || GetBool(MG.get(), "Lose") || Win) return;
    if (ModeAttackPolice) ManageAttackPolice(TypeOfAttack);
    // The tornado and the laser are operations of their own power; until one is registered
    // the call by name is skipped.
    if (IsDrag) {
        // Only one power runs per step; with both modes set the tornado goes first.
        if (ModeTornado) CallOp(this, "ManageTornado");
        else if (ModeCyclops) CallOp(this, "ManageCyclops");
    }
}

// Called every physics step, it throws one projectile at each officer in range who is chasing and
// not yet marked. The Determining mark on the officer, rather than a timer here, is what limits
// the rate of fire.
void Character::ManageAttackPolice(int Type) {
    // Any other kind throws nothing; without a projectile template nothing can be thrown, and
    // marking the officer would keep him from ever being targeted once one exists.
    if ((Type != 0 && Type != 1) || !Ricochet) return;
    engine::World& w = gameObject().world();
    const engine::GameObject* hand = Hand.get();
    // Without a Hand the throw starts from the player's own position.
    const engine::Vec3 from = hand ? hand->transform().position() : transform().position();
    for (engine::Collider* c : engine::Physics::OverlapSphere(transform().position(), Radius, MaskPolice, false)) {
        // The officer's colliders sit on children of the object that carries Police.
        engine::Component* police = nullptr;
        for (engine::Transform* t = &c->transform(); t && !police; t = t->parent()) police = FindByClass(&t->gameObject(), "Police");
        if (!police) continue;
        engine::GameObject& officer = police->gameObject();
        // An officer with several colliders in the sphere turns up several times in this loop. The
        // mark set on the first pass makes the later ones skip him.
        if (GetBool(police, "Determining") || !GetBool(police, "Chase")) continue;
        SetTrigger("Throw");
        PlayOneShot(ClipShuriken);
        engine::GameObject* shot = w.Spawn(Ricochet.name, from, engine::Quat{});
        engine::SetField(police, "Determining", engine::Value::Bool(true));
        engine::Component* projectile = FindByClass(shot, "Ricochet");
        // The projectile gets a reference to the officer's transform instead of a position, so it
        // can follow him as he moves.
        engine::SetField(projectile, "Target", engine::Value::ComponentRef(officer.transform().handle()));
        if (Type == 1) engine::SetField(projectile, "Penetrate", engine::Value::Bool(true));
    }
}

void Character::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    // A coin already collected lives on until its destruction is carried out. This check keeps a
    // second contact from paying for it twice.
    if (o.destroying()) return;
    // The stairs matter only during the run to the vehicle; walking over them in normal play does
    // nothing.
    if (o.CompareTag("Stairs") && RunningToVehicle) {
        ReachStairs();
    } else if (o.CompareTag("Money")) {
        engine::PreferencesStore& p = engine::Prefs();
        // The coin goes straight into the saved total. CountMoney only tells the level controller
        // that the total has changed.
        p.SetInt(keys::Money, p.GetInt(keys::Money) + 1);
        engine::SetField(MG.get(), "CountMoney", engine::Value::Bool(true));
        PlayOneShot(ClipMoney);
        CallOp(MG.get(), "Haptic", {engine::Value::String("Light")});
        if (EffectMoney) gameObject().world().Spawn(EffectMoney.name, o.transform().position(), engine::Quat{});
        gameObject().world().Destroy(&o);
    }
}

// Freezes the player and picks how he falls. Matraque delays the Wasted animation by kWastedDelay
// and, with Cage, shows the cage at once; Cage alone plays "Wasted With Trawl" at once; neither
// plays Wasted at once. Wasted makes repeated calls do nothing until Revived clears it.
void Character::YouLose(bool Matraque, bool Cage) {
    if (Wasted) return;
    // The disguise falls off; the player stays as hidden as he was.
    if (ModePolice) TakeOffDisguise(false);
    if (ModeTornado) {
        ActiveTornado = false;
        IsDrag = false;
        Show(FX_Tornado, false);
    }
    if (ModeCyclops) Show(FX_Laser, false);
    Wasted = true;
    PlayerController::canMove = false;
    if (PlayerController* pc = PC.get()) pc->move = false;
    // Update ignores the pointer while Wasted is set, so the body stays kinematic until Revived
    // releases it.
    if (engine::Rigidbody* rb = RB.get()) rb->isKinematic = true;
    // The higher drag brings the balls to rest while he is caught. Revived puts the free value
    // back on the same list.
    for (const engine::ObjectRef& b : Bomb)
        if (engine::GameObject* o = b.get())
            if (auto* rb = o->GetComponent<engine::Rigidbody>()) rb->drag = kBallDragCaught;
    SetAnim("Idle Cyclops", false);
    SetAnim("IsRunning", false);
    if (Matraque) {
        // The delayed call finds its method by name, so ShowAnimationWasted has to stay registered
        // in Describe.
        Invoke("ShowAnimationWasted", kWastedDelay);
        if (Cage) Show(CageCharacter, true);
    } else if (Cage) {
        SetAnim("Wasted With Trawl", true);
        Show(CageCharacter, true);
    } else {
        SetAnim("Wasted", true);
    }
    // The controller is told last, when the flags, bodies and animations already describe a caught
    // player.
    CallOp(MG.get(), "YouLose");
}

void Character::ShowAnimationWasted() {
    SetAnim("Wasted", true);
    // Without colour keys he still falls, only without the flash.
    if (Color_Electricity.empty()) return;
    SetBodyColour(Color_Electricity.front());
    // A flash still running is stopped first, or two sequences would write the overlay in turn.
    if (flash_.value) StopSequence(flash_);
    flash_ = StartSequence(AnimationColorElectricity());
}

// The first key is already showing when this starts, so four keys take three waits of kFlashStep,
// and a single key ends at once with its colour left on.
engine::Sequence Character::AnimationColorElectricity() {
    // Key by key in order, each for kFlashStep, ending on the last. Walking by position rather
    // than by finding the current colour among the keys: a gradient that repeats a colour
    // (flash, normal, flash, normal) would otherwise jump back and flash for ever.
    for (std::size_t k = 1; k < Color_Electricity.size(); ++k) {
        co_await engine::seconds(kFlashStep);
        SetBodyColour(Color_Electricity[k]);
    }
}

// Looks for the coloured model in Body, then ClothCharacter, then the player's own object. If the
// one chosen has no CharacterLook, nothing is coloured.
void Character::SetBodyColour(engine::Color c) {
    engine::GameObject* body = Body ? Body.get() : ClothCharacter.get();
    if (!body) body = &gameObject();
    if (auto* look = body->GetComponent<engine::CharacterLook>()) look->overlayColor = c;
}

// Undoes what YouLose froze and hides him from the police for a grace period. Prisoners freed
// while he lay caught were counted by GoToVehicle but could not start the escape, so that is made
// up for at the end.
void Character::Revived() {
    Wasted = false;
    InvisibleFromPolice = true;
    PlayerController::canMove = true;
    if (engine::Rigidbody* rb = RB.get()) rb->isKinematic = false;
    for (const engine::ObjectRef& b : Bomb)
        if (engine::GameObject* o = b.get())
            if (auto* rb = o->GetComponent<engine::Rigidbody>()) rb->drag = kBallDragFree;
    SetAnim("Wasted", false);
    SetAnim("Wasted With Trawl", false);
    Show(CageCharacter, false);
    // A revive during the flash ends it: the body is its own colour again at once.
    if (flash_.value) StopSequence(flash_);
    // Emptying the handle keeps a later YouLose or Revived from stopping a sequence that is
    // already over.
    flash_ = {};
    StartSequence(ReInvisibleFromPolice());
    SetBodyColour(engine::Color{1, 1, 1, 0});
    // Only when a prisoner was freed while he was caught: a level without prisoners (or a
    // revive before any is freed) must not send him to the vehicle.
    if (!Win && LengthOfPrisonnier > 0 && LengthOfPrisonnier >= int(AllPrisonnier.size())) StartEscape();
}

// In ModePolice the flag belongs to PutOnDisguise and TakeOffDisguise, so the end of the grace
// period leaves it alone.
engine::Sequence Character::ReInvisibleFromPolice() {
    co_await engine::seconds(kProtection);
    if (!ModePolice) InvisibleFromPolice = false;
}

// Expects one call per freed prisoner. With three in the level the first two calls only count and
// the third starts the escape.
void Character::GoToVehicle() {
    // Counted before the Wasted check, so that a prisoner freed while the player is caught is not
    // lost; Revived looks at this number.
    ++LengthOfPrisonnier;
    if (Wasted || LengthOfPrisonnier < int(AllPrisonnier.size())) return;
    // A prisoner counted after the escape began (a second prison opening in the same
    // frame) must not start it twice.
    if (Win) return;
    StartEscape();
}

void Character::SoundEscape() {
    // An empty list has no entry to index, so nothing is picked from it.
    if (ClipEscape.empty()) return;
    // The upper end is excluded: every clip, the last included, can be picked.
    PlayOneShot(ClipEscape[std::size_t(engine::Rand().Range(0, int(ClipEscape.size())))]);
}

// Switches the player from pointer control to the navigation agent. It expects to run once per
// level, which its two callers ensure by checking Win.
void Character::StartEscape() {
    // Set first: from here Update ignores the pointer and PhysicsStep stops before the attacks.
    Win = true;
    IsDrag = false;
    if (ModeTornado) {
        // Update has been spinning the outfit apart from the body, so its local angles are reset
        // to make it face the way he runs.
        if (engine::GameObject* cloth = ClothCharacter.get()) cloth->transform().SetLocalEulerAngles({});
        Show(FX_Tornado, false);
        ModeTornado = ActiveTornado = false;
    }
    if (ModeCyclops) Show(FX_Laser, false);
    // The player's side goes first: it marks the balls as unconnected and makes them kinematic.
    // Each ball then drops its own rope end in the loop below.
    UnConnectRope();
    CallOp(MG.get(), "EnabledSiren");
    for (const engine::ObjectRef& b : Bomb) CallOp(FindByClass(b.get(), "Bomb"), "UnConnectRope");
    // With his tag changed, a Barrel no longer takes his own object for the player.
    gameObject().tag = "Prisonnier";
    PlayerController::canMove = false;
    if (PlayerController* pc = PC.get()) pc->move = false;
    InvisibleFromPolice = true;
    engine::World& w = gameObject().world();
    if (auto* rope = GetComponent<engine::ParticleRope>()) w.Destroy(rope);
    if (engine::Rigidbody* rb = RB.get()) w.Destroy(rb);
    // Cleared by hand, so the checks on RB in the other methods see no body from here on.
    RB = {};
    SetAnim("IsRunning", true);
    // The agent takes over only once the body has been given up, so the two do not both steer his
    // position.
    if (engine::NavMeshAgent* a = NMA.get()) a->SetEnabled(true);
    // Starts the first stage of Boarding and makes PhysicsStep return early.
    RunningToVehicle = true;
    // The list from Start may be out of date by now, so it is collected again before the officers
    // are sent after the vehicles.
    Collect(AllPolice, w, "Police");
    for (const engine::ObjectRef& o : AllPolice) CallOp(FindByClass(o.get(), "Police"), "FollowVehicles");
    if (ModePolice) TakeOffDisguise(true);
    engine::PreferencesStore& p = engine::Prefs();
    // Adds this level's freed prisoners to the saved mission total. Running once per escape is
    // what keeps them from being added twice.
    p.SetInt(keys::LengthMissionPanel01, p.GetInt(keys::LengthMissionPanel01) + LengthOfPrisonnier);
}

// Cuts the player's side of the rope: the balls stop, the attachment point is detached and the
// PolySurface pieces fall off him. It is also registered as an operation, so it must cope with
// missing objects and bodies by itself.
void Character::UnConnectRope() {
    PlayOneShot(ClipRope);
    for (const engine::ObjectRef& b : Bomb) {
        engine::GameObject* o = b.get();
        if (!o) continue;
        engine::SetField(FindByClass(o, "Bomb"), "UnConnect", engine::Value::Bool(true));
        if (auto* rb = o->GetComponent<engine::Rigidbody>()) rb->isKinematic = true;
    }
    if (engine::GameObject* c = Connect.get()) {
        auto* rb = c->GetComponent<engine::Rigidbody>();
        if (!rb) rb = c->AddComponent<engine::Rigidbody>();
        // Kinematic, so the detached end stays where it was let go instead of falling.
        rb->isKinematic = true;
        c->transform().SetParent(nullptr, true);
    }
    const engine::Vec3 here = transform().position();
    for (const engine::ObjectRef& piece : PolySurface) {
        engine::GameObject* o = piece.get();
        if (!o) continue;
        // The collider and the body must be in place before the push below. The piece is thrown
        // downward and away from the player, and then leaves his hierarchy so that it no longer
        // moves with him.
        if (auto* box = o->GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
        auto* rb = o->GetComponent<engine::Rigidbody>();
        if (!rb) rb = o->AddComponent<engine::Rigidbody>();
        rb->AddForce({0, -10, 0}, engine::ForceMode::Impulse);
        rb->AddExplosionForce(20, here, 0);
        o->transform().SetParent(nullptr, true);
    }
}

// Called from the stairs trigger or from the distance check in Boarding, whichever comes first.
// Both require RunningToVehicle, and clearing it here keeps the other from starting the climb
// again.
void Character::ReachStairs() {
    // The agent has to let go before Boarding starts moving the transform directly.
    if (engine::NavMeshAgent* a = NMA.get()) a->SetEnabled(false);
    ClimbStairs = true;
    if (engine::GameObject* s = engine::GetObject(FindByClass(Vehicle.get(), "Vehicle"), "PointStairs"))
        transform().LookAt(Flat(s->transform().position(), transform().position().y));
    RunningToVehicle = false;
}

// Three stages linked by flags, one step per frame: RunningToVehicle lets the agent bring him to
// the stairs, ClimbStairs moves him up to PointStairs, and GoToSitting moves him to the seat. Each
// stage clears its own flag as the next begins; with none set, nothing moves.
void Character::Boarding() {
    engine::Component* vehicle = FindByClass(Vehicle.get(), "Vehicle");
    const engine::Vec3 here = transform().position();
    const float dt = engine::Time().deltaTime;
    if (RunningToVehicle) {
        // The target is taken at the player's own height, so the arrival distance below measures
        // only the way along the ground.
        if (engine::GameObject* p = engine::GetObject(vehicle, "PointVehicle"); p && NMA) {
            // Asked again only when the point has moved: a fresh request every frame would
            // replan the same path every frame.
            const engine::Vec3 target = Flat(p->transform().position(), here.y);
            // A vehicle that has shifted by 3 cm keeps the old path; one that has moved 10 cm gets
            // a new request.
            if (!hasRequested_ || engine::Distance(target, requested_) > 0.05f) {
                NMA->SetDestination(target);
                requested_ = target;
                hasRequested_ = true;
            }
            // His body went at the escape, and a trigger only hears bodies: arriving at the
            // foot of the stairs counts as reaching them, or he would wait there for ever.
            if (engine::Distance(here, target) <= kStairsArrival) ReachStairs();
        }
    } else if (ClimbStairs) {
        engine::GameObject* stairs = engine::GetObject(vehicle, "PointStairs");
        if (!stairs) return;
        // Read again every frame, so the climb follows a vehicle that moves.
        const engine::Vec3 to = stairs->transform().position();
        transform().SetPosition(engine::MoveTowards(here, to, kClimbSpeed * dt));
        if (engine::Distance(transform().position(), to) > 0.1f) return;
        // The vehicle hands out its seats; with none left the player waits at the top.
        engine::Value seat;
        // When the call returns false ClimbStairs stays set, so the next frame asks again.
        if (!CallOp(vehicle, "TakeSeat", {}, &seat)) return;
        engine::GameObject* s = engine::ResolveObject(seat.ref);
        ClimbStairs = false;
        if (!s) return;
        // The pose is copied once, and the last stage heads for this stored point.
        PointSetting = s->transform().position();
        AnglePointSitting = s->transform().eulerAngles();
        // A seat exactly above or below the stairs point gives no horizontal direction to turn to,
        // so the turn is skipped.
        if (engine::Distance(Flat(PointSetting, to.y), to) > 0) transform().LookAt(Flat(PointSetting, transform().position().y));
        GoToSitting = true;
    } else if (GoToSitting) {
        transform().SetPosition(engine::MoveTowards(here, PointSetting, kSeatSpeed * dt));
        if (engine::Distance(transform().position(), PointSetting) > 0.025f) return;
        SetAnim("IsRunning", false);
        // Closes the last few centimetres, so that he sits exactly in the seat before being
        // attached.
        transform().SetPosition(PointSetting);
        transform().SetEulerAngles(AnglePointSitting);
        // Attached before GoEscape is called, so he rides along from the vehicle's first movement.
        if (engine::GameObject* v = Vehicle.get()) transform().SetParent(&v->transform(), true);
        // The camera stops following him; the rig is reached by name and skipped while missing.
        engine::SetField(FindByClass(gameObject().world().FindWithTag("MainCamera"), "MainCamera"), "UnFollowCharacter",
                         engine::Value::Bool(true));
        CallOp(vehicle, "GoEscape");
        SetAnim("Sitting", true);
        GoToSitting = false;
    }
}

void Character::ManageFootStep(int Length) {
    // An index outside Foot, as when fewer than two feet are set, leaves no print instead of
    // reading past the list.
    if (Length < 0 || Length >= int(Foot.size()) || !FX_FootSteps) return;
    engine::GameObject* foot = Foot[std::size_t(Length)].get();
    if (!foot) return;
    const engine::Vec3 f = foot->transform().position();
    // The print takes the foot's place on the ground plane but a fixed world height, so a lifted
    // foot does not leave it in the air.
    engine::GameObject* print = gameObject().world().Spawn(FX_FootSteps.name, {f.x, 0.25f, f.z}, engine::Quat{});
    // The print lies along the way the player faces (the emitter's rotation is degrees).
    if (auto* ps = print ? print->GetComponent<engine::ParticleSystem>() : nullptr) {
        const float yaw = transform().localEulerAngles().y;
        ps->startRotation = {yaw, yaw};
    }
}

void Character::PlayOneShot(const engine::ClipRef& clip) {
    if (engine::AudioSource* as = AS.get(); as && clip) as->PlayOneShot(clip);
}

// Gathers his own animator and those of every outfit, each once. Without the duplicate check a
// shared animator would receive the same trigger twice.
std::vector<engine::Animator*> Character::Animators() const {
    std::vector<engine::Animator*> out;
    auto add = [&out](engine::Animator* a) {
        if (a && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    };
    add(AM.get());
    if (const engine::GameObject* cloth = ClothCharacter.get()) add(cloth->GetComponent<engine::Animator>());
    for (const engine::ObjectRef& o : ClothPolice)
        if (const engine::GameObject* g = o.get()) add(g->GetComponent<engine::Animator>());
    return out;
}

// Sets the flag on all outfits, not just the visible one, so that changing clothes shows the same
// pose. Only animators whose value differs are written to.
void Character::SetAnim(const char* name, bool on) {
    for (engine::Animator* a : Animators())
        if (a->GetBool(name) != on) a->SetBool(name, on);
}

void Character::SetTrigger(const char* name) {
    for (engine::Animator* a : Animators()) a->SetTrigger(name);
}

// Looks up the level's police kind in the controller's PoliceTypes table and turns it into an
// index into ClothPolice: kinds 0 and 1 give 0, kind 2 gives 1, kind 3 gives 2. A missing
// controller or field gives the first outfit.
int Character::PoliceClothIndex() const {
    const engine::Component* mg = MG.get();
    const engine::FieldDesc* f = mg ? mg->type().FindField("PoliceTypes") : nullptr;
    if (!f) return 0;
    const engine::Value table = f->get(*mg);
    const int n = engine::Prefs().GetInt(keys::LengthDataPolice, 0);
    if (n < 0 || std::size_t(n) >= table.list.size()) return 0;  // past the table: Nothing
    // Nothing = 0 and Normal = 1 share the first outfit; each boss kind has its own after it.
    return std::max(int(table.list[std::size_t(n)].i) - 1, 0);
}

// The index is never negative, so only the upper end needs checking; a kind without an outfit of
// its own changes nothing.
void Character::ManageClothPolice(bool Enabled) {
    const int i = PoliceClothIndex();
    if (i < int(ClothPolice.size())) Show(ClothPolice[std::size_t(i)], Enabled);
}

void Character::SpawnPuff() {
    if (!FX_ModePolice) return;
    const engine::Vec3 p = transform().position();
    // The puff is attached to the player, so it moves with him while it plays.
    if (engine::GameObject* puff = gameObject().world().Spawn(FX_ModePolice.name, {p.x, kPuffHeight, p.z}, engine::Quat{}))
        puff->transform().SetParent(&transform(), true);
}

// Swaps the police outfit for his own clothes. With reveal false, as YouLose passes, the officers'
// view of him does not change.
void Character::TakeOffDisguise(bool reveal) {
    // Has to come before the outfit is hidden: an active outfit is the sign that there is a
    // disguise to take off, so a press without one makes no puff.
    for (const engine::ObjectRef& o : ClothPolice)
        if (const engine::GameObject* g = o.get(); g && g->activeSelf()) SpawnPuff();
    if (reveal) InvisibleFromPolice = false;
    ManageClothPolice(false);
    Show(ClothCharacter, true);
}

void Character::PutOnDisguise() {
    // The mirror of the check in TakeOffDisguise: it looks for outfits still hidden, so it has to
    // run before ManageClothPolice shows one.
    for (const engine::ObjectRef& o : ClothPolice)
        if (const engine::GameObject* g = o.get(); g && !g->activeSelf()) SpawnPuff();
    Show(ClothCharacter, false);
    ManageClothPolice(true);
    InvisibleFromPolice = true;
    // One warning sound however many officers were after him.
    for (const engine::ObjectRef& o : AllPolice)
        if (GetBool(FindByClass(o.get(), "Police"), "Chase")) {
            PlayOneShot(ClipHideUP);
            break;
        }
}

// An empty or dead reference is skipped, so effects and outfits that are not set up need no checks
// at the call sites.
void Character::Show(const engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get()) g->SetActive(on);
}

// Other code depends on these exact names: Bomb reads "Win" and "PointChildBall", and the delayed
// call in YouLose needs "ShowAnimationWasted".
void Character::Describe(engine::TypeInfo<Character>& t) {
    t.Field("Connect", &Character::Connect)
        .Field("PolySurface", &Character::PolySurface)
        .Field("Bomb", &Character::Bomb)
        .Field("Vehicle", &Character::Vehicle)
        .Field("CageCharacter", &Character::CageCharacter)
        .Field("EffectMoney", &Character::EffectMoney)
        .Field("Smoke", &Character::Smoke)
        .Field("FX_Blood", &Character::FX_Blood)
        .Field("FX_FootSteps", &Character::FX_FootSteps)
        .Field("FX_ModePolice", &Character::FX_ModePolice)
        .Field("FX_Tornado", &Character::FX_Tornado)
        .Field("FX_Laser", &Character::FX_Laser)
        .Field("Slash_Fire", &Character::Slash_Fire)
        .Field("AllPolice", &Character::AllPolice)
        .Field("AllPrisonnier", &Character::AllPrisonnier)
        .Field("ClothCharacter", &Character::ClothCharacter)
        .Field("ClothPolice", &Character::ClothPolice)
        .Field("Laser_Glasses", &Character::Laser_Glasses)
        .Field("Ricochet", &Character::Ricochet)
        .Field("Boss_Helicopter", &Character::Boss_Helicopter)
        .Field("Foot", &Character::Foot)
        .Field("PointChildBall", &Character::PointChildBall)
        .Field("Hand", &Character::Hand)
        .Field("PointLaser", &Character::PointLaser)
        .Field("Body", &Character::Body)
        .Field("PointSetting", &Character::PointSetting)
        .Field("AnglePointSitting", &Character::AnglePointSitting)
        .Field("OriginalPosition", &Character::OriginalPosition)
        .Field("OriginalRotation", &Character::OriginalRotation)
        .Field("Timer", &Character::Timer)
        .Field("Radius", &Character::Radius)
        .Field("RadiusTornado", &Character::RadiusTornado)
        .Field("Rate", &Character::Rate)
        .Field("LengthOfPrisonnier", &Character::LengthOfPrisonnier)
        .Field("TypeOfAttack", &Character::TypeOfAttack)
        .Field("AM", &Character::AM)
        .Field("RB", &Character::RB)
        .Field("Wasted", &Character::Wasted)
        .Field("InvisibleFromPolice", &Character::InvisibleFromPolice)
        .Field("RunningToVehicle", &Character::RunningToVehicle)
        .Field("ClimbStairs", &Character::ClimbStairs)
        .Field("GoToSitting", &Character::GoToSitting)
        .Field("SwitchFoot", &Character::SwitchFoot)
        .Field("ActiveFootStep", &Character::ActiveFootStep)
        .Field("ModePolice", &Character::ModePolice)
        .Field("ModeAttackPolice", &Character::ModeAttackPolice)
        .Field("ModeTornado", &Character::ModeTornado)
        .Field("ModeCyclops", &Character::ModeCyclops)
        .Field("ActiveTornado", &Character::ActiveTornado)
        .Field("UnRotateJoyStick", &Character::UnRotateJoyStick)
        .Field("Win", &Character::Win)
        .Field("IsDrag", &Character::IsDrag)
        .Field("StopPlayClip", &Character::StopPlayClip)
        .Field("Color_Electricity", &Character::Color_Electricity)
        .Field("PC", &Character::PC)
        .Field("MG", &Character::MG)
        .Field("NMA", &Character::NMA)
        .Field("AS", &Character::AS)
        .Field("ClipWalking", &Character::ClipWalking)
        .Field("ClipRope", &Character::ClipRope)
        .Field("ClipMoney", &Character::ClipMoney)
        .Field("ClipWalls", &Character::ClipWalls)
        .Field("ClipHideUP", &Character::ClipHideUP)
        .Field("ClipShuriken", &Character::ClipShuriken)
        .Field("ClipEscape", &Character::ClipEscape)
        .Field("MaskMoney", &Character::MaskMoney)
        .Field("MaskPolice", &Character::MaskPolice)
        .Field("Hit", &Character::Hit)
        .Field("Hit_Laser", &Character::Hit_Laser)
        .Op("YouLose", &Character::YouLose)
        .Op("Revived", &Character::Revived)
        .Op("GoToVehicle", &Character::GoToVehicle)
        .Op("SoundEscape", &Character::SoundEscape)
        .Op("ReloadPlayClip", &Character::ReloadPlayClip)
        .Op("EnabledRotateJoyStick", &Character::EnabledRotateJoyStick)
        .Op("ShowAnimationWasted", &Character::ShowAnimationWasted)
        .Op("UnConnectRope", &Character::UnConnectRope)
        .Op("ManageClothPolice", &Character::ManageClothPolice);
}

}  // namespace player

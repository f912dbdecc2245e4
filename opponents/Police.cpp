/*
 * Drives one officer as a set of flags that Update reads in a fixed order: following the vehicle
 * comes before chasing, and chasing before alert, suspicion and patrol. PhysicsStep raises
 * suspicion, the trigger volume starts a chase, and RandomPoint is the common way back to patrol.
 * StopSearch suspends all of that while he catches, celebrates, summons or lies knocked down. A
 * catch runs Wasted, Celebration, RandomPoint; a knockdown runs Death, GettingUp, ResetPolice,
 * each step scheduling the next by name. The player and the level controller are read and called
 * by field and operation name.
 */
#include "opponents/Police.h"

#include <algorithm>
#include <iterator>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"

namespace opponents {

using engine::CallOp;
using engine::FindByClass;

namespace {
constexpr float kCloneStepSpeed = 10;     // m/s a clone walks straight to its post
constexpr float kCloneArrived = 0.00001f; // m
constexpr float kKnockForce = 75, kKnockLift = 5;        // explosion force, then upward impulse
constexpr float kCyclopsForce = 500, kCyclopsPush = 10;  // explosion force, then forward impulse
// The delay is in seconds, from the summoning animation's trigger to ManageSummons; both reaches
// are flat distances in metres.
constexpr float kSummonsDelay = 1.6f, kSummonsReach = 5, kTrawlReach = 5;
constexpr float kDiveMin = 2, kDiveMax = 4;  // m, flat, inclusive
constexpr float kGhostDelay = 2, kSwatClipTime = 1;

// The fallback is what a key that was never written reads as, so "Sound" with fallback 1 means
// sound on.
int PrefInt(std::string_view key, int fallback) { return engine::Prefs().GetInt(key, fallback); }

/// engine::GetBool with each field found once: every officer reads the same few fields of the
/// same player and level controller several times a frame, and a name lookup hashes the
/// name each time. Keyed by the class and the address and length of the name (the names
/// here are literals); a class whose field list has grown since is looked up again.
bool ReadBool(const engine::Component* c, std::string_view field, bool fallback = false) {
    // A missing component reads as the fallback, which lets callers pass a failed lookup straight
    // in.
    if (!c) return fallback;
    struct Entry {
        const engine::TypeDesc* type;
        const char* name;
        std::size_t length;
        const engine::FieldDesc* data;  ///< the class's fields.data() then
        std::size_t size;               ///< and fields.size()
        const engine::FieldDesc* found;
    };
    // One table serves all officers, since the entries describe classes and not single objects.
    static Entry cache[16];
    static std::size_t used = 0;
    const engine::TypeDesc& t = c->type();
    const engine::FieldDesc* f = nullptr;
    bool hit = false;
    for (std::size_t i = 0; i < used; ++i) {
        Entry& e = cache[i];
        // Comparing the name's address instead of its text is what saves the hashing. The same
        // literal at another address only costs a second entry. The data pointer and size show
        // whether the field list has moved or grown, in which case the stored descriptor may no
        // longer be valid.
        if (e.type == &t && e.name == field.data() && e.length == field.size() && e.data == t.fields.data() &&
            e.size == t.fields.size()) {
            f = e.found;
            hit = true;
            break;
        }
    }
    if (!hit) {
        // A field the class lacks is stored as null too, so asking for it again also skips the
        // lookup.
        f = t.FindField(field);
        // Full: the oldest entry goes (a layout rarely asks more than a handful).
        static std::size_t next = 0;
        // The first 16 misses fill the table; the 17th overwrites slot 0, the 18th slot 1, and so
        // on round.
        Entry& e = used < std::size(cache) ? cache[used++] : cache[next++ % std::size(cache)];
        e = {&t, field.data(), field.size(), t.fields.data(), t.fields.size(), f};
    }
    // A field of another kind gives the fallback, because only a Bool value may be read through
    // its b member.
    if (!f || f->type.kind != engine::FieldType::Kind::Bool) return fallback;
    return f->get(*c).b;
}
}  // namespace

// ---- reading the player and the level --------------------------------------------------------

engine::Component* Police::Player() const {
    engine::GameObject* o = Character.get();
    if (!o) return nullptr;
    // The remembered component is used again only while Character is the same object with the same
    // number of components and the component is still active and enabled. Otherwise it is looked
    // up afresh, so a swapped player object or an added component is noticed on the next call.
    if (o->handle() == playerOf_ && o->components().size() == playerParts_)
        if (engine::Component* c = player_.get(); c && c->isActiveAndEnabled()) return c;
    engine::Component* c = FindByClass(o, "Character");
    player_ = engine::Ref<engine::Component>(c);
    playerOf_ = o->handle();
    playerParts_ = o->components().size();
    return c;
}
// These three read false when the player or the level controller is not found.
bool Police::Hidden() const { return ReadBool(Player(), "InvisibleFromPolice"); }
bool Police::Caught() const { return ReadBool(Player(), "Wasted"); }
bool Police::LevelLost() const { return ReadBool(MG.get(), "Lose"); }

engine::Vec3 Police::FlatPlayer() const {
    const engine::Vec3 me = transform().position();
    // Without a player this is the officer's own position: he is then sent nowhere, and
    // FlatDistance gives 0.
    if (!Character) return me;
    const engine::Vec3 p = Character->transform().position();
    return {p.x, me.y, p.z};
}

// Height is left out, so a player 3 m away along the ground and 2 m higher still counts as 3 m
// away.
float Police::FlatDistance() const { return engine::Distance(transform().position(), FlatPlayer()); }

// The RPG boss has his own pair of animator parameters; setting the usual pair on him would not
// change his gait. Passing false twice makes an officer stand.
void Police::SetGait(bool walking, bool running) {
    engine::Animator* am = AM.get();
    if (!am) return;
    if (Types == Type::Boss_Trawl) {
        am->SetBool("Walking With RPG", walking);
        am->SetBool("Running With RPG", running);
    } else {
        am->SetBool("Walking", walking);
        am->SetBool("IsRunning", running);
    }
}

void Police::Show(const engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get()) g->SetActive(on);
}

void Police::SetColliders(std::vector<engine::Ref<engine::Collider>>& list, bool on) {
    for (auto& c : list)
        if (engine::Collider* col = c.get()) col->SetEnabled(on);
}

// Only raises the flag on the camera component; no method here lowers it again.
void Police::CameraRequest(const char* flag) { engine::SetField(engine::FindAnyByClass("MainCamera"), flag, engine::Value::Bool(true)); }

// Puts him back on the ground plane after a knock has thrown him about, both when he gets up and
// when he resumes patrol.
void Police::SetHeightZero() {
    engine::Vec3 p = transform().position();
    p.y = 0;
    transform().SetPosition(p);
}

// ---- hooks -----------------------------------------------------------------------------------

void Police::SetUp() {
    // Before anything else runs on the officer: the level's patrol points, in child order.
    if (engine::GameObject* all = gameObject().world().Find("All Point Patrol"))
        for (const engine::ObjectRef& child : all->transform().children())
            if (engine::GameObject* c = child.get()) PointPatrol.emplace_back(&c->transform());
}

void Police::Start() {
    // Found first, because the SceneGuide test below reads it. The animator and agent are looked
    // up only where the scene has not already assigned them.
    MG = FindByClass(gameObject().world().FindWithTag("MainGame"), "MainGame");
    AS = GetComponent<engine::AudioSource>();
    if (!AM) AM = GetComponent<engine::Animator>();
    if (!NMA) NMA = GetComponent<engine::NavMeshAgent>();
    // In a guide scene the bosses get none of their special behaviour set up.
    if (ReadBool(MG.get(), "SceneGuide")) return;
    switch (Types) {
        case Type::Boss_Dive:
        case Type::Boss_Swat:
        case Type::Boss_Ghost: CallOp(this, "ManageBosses", {engine::Value::Int(int(Types))}); break;
        case Type::Boss_Trawl: Trawl_Reloaded = true; break;
        default: break;
    }
}

// The clone, summons and RPG steps come before the StopSearch test and the dive check after it, so
// these go on while the normal search is suspended.
void Police::Update() {
    if (engine::AudioSource* as = AS.get()) {
        const int sound = PrefInt("Sound", 1);
        if (!as->mute && sound == 0) as->mute = true;
        else if (as->mute && sound == 1) as->mute = false;
    }
    engine::Transform& t = transform();
    if (CloneSummons_GoToPoint) {
        // Arrival is noticed on the frame after the last step. At 10 m/s a 1/60 s frame covers
        // about 0.17 m, and the step ends on the post itself, which is why so small a tolerance is
        // enough.
        if (engine::Distance(t.position(), PointCloneSummons) <= kCloneArrived) {
            CloneSummons_GoToPoint = false;
            if (Character) t.LookAt(Character->transform().position());
            // Each arriving clone adds one to its boss's counter, which the boss tests in his own
            // Update just below. The go-to flag is cleared first, so a clone is counted once per
            // walk.
            if (auto* boss = FindByClass(BossSummons.get(), "Police"))
                engine::SetField(boss, "LengthCloneSummons", engine::Value::Int(engine::GetInt(boss, "LengthCloneSummons") + 1));
        } else {
            t.SetPosition(engine::MoveTowards(t.position(), PointCloneSummons, kCloneStepSpeed * engine::Time().deltaTime));
        }
    }
    // Waits for the fourth clone to arrive, then starts the clones before the boss himself.
    // Clearing the flag keeps this from running again on the next frame.
    if (Tracking_CloseSummons && LengthCloneSummons > 3) {
        for (auto& clone : ListCloneSummons)
            CallOp(FindByClass(clone.get(), "Police"), "ManageCloneSummons", {engine::Value::Bool(true), engine::Value::Object({})});
        CallOp(this, "ManageTrackingCloneSummons");
        Tracking_CloseSummons = false;
    }
    if (TrackRPG && Character) t.LookAt(FlatPlayer());

    if (!StopSearch) {
        engine::NavMeshAgent* nma = NMA.get();
        // Setting a speed of 0 does not count as stopped here, so a confused officer is still
        // "moving" and keeps passing through the hidden test below.
        const bool moving = nma && nma->enabled() && !nma->isStopped();
        if (FollowVehicle) {
            if (moving && Character) nma->SetDestination(FlatPlayer());
        } else if (Chase) {
            engine::Component* player = Player();
            const bool hidden = ReadBool(player, "InvisibleFromPolice");
            if (moving) {
                if (hidden) {
                    // A player who hides ends the chase, unless he is in ModePolice: then the
                    // officer gets confused instead, once, until the timer or a new contact ends
                    // it.
                    if (!ReadBool(Player(), "ModePolice")) {
                        Chase = false;
                        RandomPoint();
                    } else if (!Confused) {
                        // ManageConfused leaves the flag to its caller. Its timer looks at
                        // Confused only when it runs out, so setting it afterwards is in time.
                        ManageConfused(true);
                        Confused = true;
                    }
                } else {
                    nma->SetDestination(FlatPlayer());
                }
            }
            // Unless the officer gave up or got confused just now, only the crowd was asked
            // something since: the player and his flag are as just read.
            const bool reread = moving && hidden;
            if (reread) player = Player();
            // A hidden or already caught player cannot be caught. The chase is kept unless the
            // level is lost, when the officer goes back to patrol.
            if ((reread ? ReadBool(player, "InvisibleFromPolice") : hidden) || ReadBool(player, "Wasted")) {
                if (LevelLost()) {
                    Chase = false;
                    RandomPoint();
                }
            } else if (Chase) {
                const float d = FlatDistance();
                // A diving officer first has to dive: at 3 m he does, at 4.5 m he keeps running.
                // Once StopPoliceDive is set he catches by distance like the others, except that
                // the tornado protects the player from him.
                if (ActivePoliceDive) {
                    if (StopPoliceDive) {
                        if (d <= kCatchDistance && !ReadBool(Player(), "ActiveTornado")) { Wasted(); StopSearch = true; }
                    } else if (d >= kDiveMin && d <= kDiveMax) {
                        CallOp(this, "PoliceDive", {engine::Value::Vector3(FlatPlayer())});
                    }
                } else if (Types == Type::Boss_Trawl && Trawl_Reloaded) {
                    if (d <= kTrawlReach) CallOp(this, "ManageTrawl", {engine::Value::Bool(true)});
                } else if (Types == Type::Boss_Summons && !DisabledSummons) {
                    // The agent must have a speed, so an officer already brought to a halt does
                    // not begin a summons.
                    if (d <= kSummonsReach && nma && nma->speed != 0) {
                        SetColliders(VerticalCapsule, false);
                        if (AM) { AM->SetBool("Walking", false); AM->SetBool("IsRunning", false); AM->SetTrigger("Summons"); }
                        nma->speed = 0;
                        Invoke("ManageSummons", kSummonsDelay);
                        // Suspends the search during the summons, so Update neither moves him nor
                        // triggers it a second time.
                        StopSearch = true;
                    }
                } else if (d <= kCatchDistance) {
                    // The tornado does not protect the player from a chasing officer.
                    Wasted();
                    // Wasted returns early when the player has already been caught or has won;
                    // setting the flag here stops the officer in that case as well.
                    StopSearch = true;
                }
            }
        } else {
            if (Detected) {
                if (moving) nma->SetDestination(FlatPlayer());
                const float d = FlatDistance();
                // Distance or hiding ends the alert before a catch is considered, so a hidden
                // player is not caught even at arm's length.
                if (d >= kAlertGiveUpDistance || Hidden()) {
                    Detected = false;
                    RandomPoint();
                } else if (d <= kCatchDistance && !ReadBool(Player(), "ActiveTornado")) {
                    Wasted();
                    StopSearch = true;
                    Detected = false;
                }
            } else {
                // A fresh threshold in [0, 1] m each frame: the officer re-targets somewhere
                // within the last metre of his path, and at once when standing on the point.
                if (engine::Distance(t.position(), CurrentPoint) <= engine::Rand().Value()) RandomPoint();
            }
            if (Suspicion) {
                // Taking the officer's own height makes the test flat, whatever height he has
                // reached since the point was stored.
                const engine::Vec3 spot{CurrentSuspicionPoint.x, t.position().y, CurrentSuspicionPoint.z};
                if (engine::Distance(t.position(), spot) <= kSuspicionReached || Hidden() || Caught()) {
                    Suspicion = false;
                    RandomPoint();
                }
            }
        }
    }
    // Stands outside the StopSearch block so that a dive in progress can still catch. Wasted
    // clears Dive, which ends the check after a catch.
    if (!LevelLost() && Dive && !Hidden() && !ReadBool(Player(), "ActiveTornado") && FlatDistance() <= kCatchDistance) Wasted();
}

void Police::PhysicsStep() {
    // Only an officer on plain patrol can become suspicious; any stronger state, or a player who
    // is caught or hidden, skips the overlap query.
    if (StopSearch || FollowVehicle || Chase || !Character || Caught() || Hidden()) return;
    if (Suspicion || Detected) return;
    // Whichever collider is found, the officer heads for the player's position.
    if (!engine::Physics::OverlapSphere(transform().position(), RadiusSuspicion, Mask).empty()) {
        SuspicionPoint();
        Suspicion = true;
    }
}

void Police::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag != "Character" || !Character || Hidden() || Caught()) return;
    // Ending the confusion also clears Chase. Otherwise ChaseCharacter would return early for an
    // officer who was confused in mid-chase, and he would stay at speed 0.
    ManageConfused(false);
    Confused = false;
    ChaseCharacter();
}

// ---- operations ------------------------------------------------------------------------------

void Police::RandomPoint() {
    // Lifts the suspension left by a catch, a celebration or a summons. Chase and Detected are not
    // touched here, so callers leaving those states clear them themselves.
    StopSearch = false;
    Suspicion = false;
    SetGait(true, false);
    if (Types == Type::Boss_Trawl) {
        Show(RPG, true);
        CallOp(FindByClass(RPG.get(), "RPG"), "Walking");
    }
    engine::Transform& t = transform();
    // A level without patrol points leaves the officer standing where he is.
    std::vector<engine::Transform*> points;
    // Patrol points that no longer exist are left out, so the random index always lands on a
    // usable one.
    for (auto& p : PointPatrol)
        if (p) points.push_back(p.get());
    CurrentPoint = t.position();
    if (!points.empty()) {
        const engine::Vec3 p = points[std::size_t(engine::Rand().Range(0, int(points.size())))]->position();
        // The point takes the officer's height, so the arrival test in Update measures flat
        // distance.
        CurrentPoint = {p.x, t.position().y, p.z};
    }
    if (engine::NavMeshAgent* nma = NMA.get()) {
        // Also undoes the speed of 0 that confusion or a summons left behind.
        nma->speed = WalkingSpeed;
        nma->SetStopped(false);
        if (nma->enabled()) nma->SetDestination(CurrentPoint);
    }
    Show(Radar, true);
    Show(Matraque_Electrique, false);
}

// Walks to where the player stands at this moment; the point is not updated as he moves on. The
// Suspicion flag is set by PhysicsStep after the call.
void Police::SuspicionPoint() {
    SetGait(true, false);
    if (Types == Type::Boss_Trawl) CallOp(FindByClass(RPG.get(), "RPG"), "Walking");
    CurrentSuspicionPoint = FlatPlayer();
    if (engine::NavMeshAgent* nma = NMA.get()) {
        nma->speed = WalkingSpeed;
        if (nma->enabled()) nma->SetDestination(CurrentSuspicionPoint);
    }
}

// Runs like a chase but leaves the radar showing, and does not set Detected itself.
void Police::DetectedPoint() {
    Suspicion = false;
    CameraRequest("ZoomOut");
    SetGait(false, true);
    if (Types == Type::Boss_Trawl) { Show(RPG, true); CallOp(FindByClass(RPG.get(), "RPG"), "Running"); }
    if (NMA) NMA->speed = RunningSpeed;
}

void Police::ChaseCharacter() {
    if (DeathPolice) return;
    // Must come before the Chase test: ManageConfused(false) clears Chase, so the run is then
    // started again with its full gait and speed.
    if (Confused) {
        ManageConfused(false);
        Confused = false;
    }
    if (Chase) return;
    Chase = true;
    CameraRequest("ZoomOut");
    SetGait(false, true);
    if (Types == Type::Boss_Trawl) { Show(RPG, true); CallOp(FindByClass(RPG.get(), "RPG"), "Running"); }
    if (NMA) NMA->speed = RunningSpeed;
    Show(Radar, false);
}

void Police::Wasted() {
    engine::Component* player = Player();
    // The first catch counts; later calls change nothing once the player is marked as caught or as
    // having won.
    if (ReadBool(player, "Wasted") || ReadBool(player, "Win")) return;
    StopAllSequences();
    // The confusion timer has just been stopped with the rest: the confusion ends here, or
    // the mark would hang over him (and Confused stay set) for the rest of the level.
    if (Confused) {
        Show(ExclamationMark, false);
        Confused = false;
    }
    Dive = false;
    StopPoliceDive = false;
    StopSearch = true;
    Detected = false;
    Suspicion = false;
    if (engine::NavMeshAgent* nma = NMA.get()) {
        nma->SetStopped(true);
        // The officer's own position as destination drops the old path, so he does not resume it
        // when the agent is released.
        if (nma->enabled()) nma->SetDestination(transform().position());
    }
    SetGait(false, false);
    if (Types == Type::Boss_Trawl) Show(RPG, false);
    // The dive has already played its part, so he celebrates at once without the baton blow, and
    // YouLose gets false as its first argument.
    if (Types == Type::Boss_Dive) {
        Celebration();
        CallOp(player, "YouLose", {engine::Value::Bool(false), engine::Value::Bool(true)});
        return;
    }
    if (AM) AM->SetTrigger("Matraque");
    if (Matraque_Electrique) {
        Show(Matraque_Electrique, true);
        Invoke("ShowClipElectricity", kZapDelay);
    } else if (AS) {
        AS->PlayOneShot(ClipElectricity);
    }
    Invoke("Celebration", kCelebrationDelay);
    CallOp(player, "YouLose", {engine::Value::Bool(true), engine::Value::Bool(true)});
}

void Police::ShowClipElectricity() {
    // Update mutes only the officer's own audio source. The baton has a separate one, so the
    // setting is asked here.
    if (PrefInt("Sound", 1) != 1) return;
    if (engine::GameObject* baton = Matraque_Electrique.get())
        if (auto* as = baton->GetComponent<engine::AudioSource>()) as->PlayOneShot(ClipElectricity);
}

void Police::Celebration() {
    Chase = false;
    StopSearch = true;
    if (engine::NavMeshAgent* nma = NMA.get(); nma && nma->enabled()) nma->SetDestination(transform().position());
    SetGait(false, false);
    if (AM) AM->SetTrigger("Victory");
    // RandomPoint clears StopSearch, so after this delay he is on patrol again.
    Invoke("RandomPoint", kCelebrationToPatrol);
}

void Police::Death(engine::Ref<engine::Transform> PointExplosion) {
    // Once the level is lost or the player caught, hits have no effect, and a celebrating officer
    // is not knocked down.
    if (LevelLost() || Caught()) return;
    // Placed before the health test, so these boss reactions follow every accepted hit and not
    // just the one that fells him.
    if (Types == Type::Boss_Ghost) Invoke("ManageGhost", kGhostDelay);
    if (Types == Type::Boss_Swat && !Swat_Props.empty()) CallOp(this, "ManageSwatAccessories");
    // Health is the number of hits absorbed before the knockdown: with 2, the first two hits bring
    // it to 0 and the third fells him.
    if (Health > 0) {
        --Health;
        if (Types == Type::Boss_Swat) {
            // ActiveClip limits the hit sound to one a second, while the hit animation is
            // requested on every hit.
            if (!ActiveClip) {
                if (AS) AS->PlayOneShot(ClipSwat_Hit);
                ActiveClip = true;
                Invoke("DisactiveClip", kSwatClipTime);
            }
            CallOp(this, "ManageAnimationHitSwat");
        }
        return;
    }
    if (ActivePoliceDive) {
        // Dive has to go, because Update checks it even while StopSearch is set and a fallen
        // officer could otherwise still catch.
        StopPoliceDive = false;
        Dive = false;
    }
    Suspicion = Detected = Chase = false;
    StopSearch = DeathPolice = true;
    Show(ExclamationMark, false);
    gameObject().SetLayer(kLayerKnockedDown);
    Show(Radar, false);
    // The agent lets go before the body is handed to physics, so the two do not both move him.
    if (NMA) NMA->SetEnabled(false);
    if (AS && !ClipHurt.empty()) AS->PlayOneShot(ClipHurt[std::size_t(engine::Rand().Range(0, int(ClipHurt.size())))]);
    Show(FX_StarStunned, true);
    auto* rb = GetComponent<engine::Rigidbody>();
    if (rb) {
        // A kinematic body ignores forces, so this comes before they are applied.
        rb->isKinematic = false;
        // Radius 0: the full force whatever the distance.
        engine::Component* player = Player();
        if (ReadBool(player, "ModeCyclops")) {
            rb->AddExplosionForce(kCyclopsForce, transform().position(), 0, 0, engine::ForceMode::Force);
            // Character is known to exist here, since ModeCyclops reads true only from a component
            // found on it. The push follows the way the player faces.
            rb->AddForce(Character->transform().forward() * kCyclopsPush, engine::ForceMode::Impulse);
        } else {
            const engine::Vec3 centre = PointExplosion ? PointExplosion->position() : transform().position();
            rb->AddExplosionForce(kKnockForce, centre, 0, 0, engine::ForceMode::Force);
            rb->AddForce(engine::Vec3{0, 1, 0} * kKnockLift, engine::ForceMode::Impulse);
        }
    }
    SetGait(false, false);
    if (Types == Type::Boss_Trawl) Show(RPG, false);
    if (AM) AM->SetTrigger("RagDoll");
    // Swaps the standing colliders for the lying ones; GettingUp swaps them back.
    SetColliders(VerticalCapsule, false);
    SetColliders(HorizontalCapsule, true);
    // In a guide scene he stays down. Boss_Ghost is not given a getting-up time either; his
    // ManageGhost call was scheduled at the top.
    if (!ReadBool(MG.get(), "SceneGuide")) {
        if (Types != Type::Boss_Ghost) {
            // The level's table, indexed by the level counter; a counter past its end reads
            // the last entry, so an officer never stays down for good for want of a row.
            const int n = PrefInt("LengthDataPolice", 0);
            if (engine::Component* mg = MG.get())
                if (const engine::FieldDesc* f = mg->type().FindField("TimerGettingUpPolice")) {
                    const engine::Value table = f->get(*mg);
                    if (!table.list.empty()) {
                        // With five entries, counter 2 reads row 2, counter 9 reads row 4 and a
                        // negative counter row 0. The entry is the number of seconds he stays
                        // down.
                        const std::size_t row = std::min(std::size_t(std::max(n, 0)), table.list.size() - 1);
                        Invoke("GettingUp", float(table.list[row].i));
                    }
                }
        }
        Show(Matraque_Electrique, false);
    }
    // Counts knockdowns only: a hit absorbed by health has returned before this.
    engine::Prefs().SetInt("Length_MissionPanel02", PrefInt("Length_MissionPanel02", 0) + 1);
}

void Police::GettingUp() {
    // Takes the body back from physics before the colliders and height are set, so no leftover
    // motion carries him off again. DeathPolice and StopSearch stay set until ResetPolice, so he
    // cannot start a chase while rising.
    if (auto* rb = GetComponent<engine::Rigidbody>()) rb->isKinematic = true;
    SetColliders(VerticalCapsule, true);
    SetColliders(HorizontalCapsule, false);
    SetHeightZero();
    if (AM) AM->SetTrigger("Getting Up");
    Invoke("ResetPolice", kGettingUpToReset);
    Show(FX_StarStunned, false);
}

void Police::DisactiveClip() { ActiveClip = false; }

void Police::ResetPolice() {
    if (engine::NavMeshAgent* nma = NMA.get()) {
        // Enabled before RandomPoint, which gives a destination only to an enabled agent.
        nma->SetEnabled(true);
        nma->SetStopped(false);
    }
    Suspicion = StopSearch = Detected = Chase = DeathPolice = false;
    SetHeightZero();
    gameObject().SetLayer(kLayerStanding);
    // An officer following the vehicle gets no patrol point and keeps his radar hidden; with
    // StopSearch cleared, Update takes up the following again.
    if (!FollowVehicle) {
        Show(Radar, true);
        RandomPoint();
    }
}

void Police::ManageConfused(bool Active) {
    if (Active) {
        SetGait(false, false);
        if (Types == Type::Boss_Trawl) Show(RPG, false);
        if (AM) AM->SetTrigger("Confused");
        Show(ExclamationMark, true);
        CameraRequest("ZoomIn");
        // Stands him still through speed alone; RandomPoint or ChaseCharacter sets a proper speed
        // again.
        if (NMA) NMA->speed = 0;
        StartSequence(DisabledConfused(kConfusedTime));
    } else {
        Chase = false;
        Show(ExclamationMark, false);
    }
}

engine::Sequence Police::DisabledConfused(float Timer) {
    co_await engine::seconds(Timer);
    // Much can happen during the wait: a new contact or a catch may have ended the confusion, and
    // then there is nothing left to do. If he was knocked down meanwhile, only the mark and the
    // flag are cleared, and getting up sends him back to patrol.
    if (Confused) {
        if (!DeathPolice) {
            Chase = false;
            RandomPoint();
        }
        Show(ExclamationMark, false);
        Confused = false;
    }
}

void Police::FollowVehicles() {
    // With both sets off he neither blocks nor gets hit through them while running after the
    // vehicle.
    SetColliders(VerticalCapsule, false);
    SetColliders(HorizontalCapsule, false);
    Chase = Detected = Suspicion = Confused = false;
    // Takes priority over every other search state in Update and also keeps PhysicsStep from
    // raising suspicion. No method here clears it.
    FollowVehicle = true;
    Show(ExclamationMark, false);
    Show(Radar, false);
    CameraRequest("ZoomOut");
    SetGait(false, true);
    if (Types == Type::Boss_Trawl) { Show(RPG, true); CallOp(FindByClass(RPG.get(), "RPG"), "Running"); }
    if (NMA) NMA->speed = RunningSpeed;
}

// The names are used at run time: Invoke calls such as "GettingUp" and "ResetPolice" repeat the
// operation names, and a clone raises its boss's "LengthCloneSummons" by field name. A rename has
// to be made in both places.
void Police::Describe(engine::TypeInfo<Police>& t) {
    engine::DescribeEnum<Type>({"Normal", "Boss_Dive", "Boss_Swat", "Boss_Ghost", "Boss_Helicopter", "Boss_Trawl", "Boss_Summons"});
    t.Field("Character", &Police::Character)
        .Field("ExclamationMark", &Police::ExclamationMark)
        .Field("Radar", &Police::Radar)
        .Field("FX_StarStunned", &Police::FX_StarStunned)
        .Field("FX_PoliceGhost", &Police::FX_PoliceGhost)
        .Field("Matraque_Electrique", &Police::Matraque_Electrique)
        .Field("Police_Ghost", &Police::Police_Ghost)
        .Field("RPG", &Police::RPG)
        .Field("Swat_Props", &Police::Swat_Props)
        .Field("Swat_Accessories", &Police::Swat_Accessories)
        .Field("ListCloneSummons", &Police::ListCloneSummons)
        .Field("BossSummons", &Police::BossSummons)
        .Field("LengthAnimationDive", &Police::LengthAnimationDive)
        .Field("LengthPoliceGhost", &Police::LengthPoliceGhost)
        .Field("LengthCloneSummons", &Police::LengthCloneSummons)
        .Field("Health", &Police::Health)
        .Field("RadiusSuspicion", &Police::RadiusSuspicion)
        .Field("WalkingSpeed", &Police::WalkingSpeed)
        .Field("RunningSpeed", &Police::RunningSpeed)
        .Field("AM", &Police::AM)
        .Field("Point_Ghost", &Police::Point_Ghost)
        .Field("Point_Summons", &Police::Point_Summons)
        .Field("PointPatrol", &Police::PointPatrol)
        .Field("CurrentPoint", &Police::CurrentPoint)
        .Field("CurrentSuspicionPoint", &Police::CurrentSuspicionPoint)
        .Field("PointCloneSummons", &Police::PointCloneSummons)
        .Field("StopSearch", &Police::StopSearch)
        .Field("Detected", &Police::Detected)
        .Field("FollowVehicle", &Police::FollowVehicle)
        .Field("Chase", &Police::Chase)
        .Field("DeathPolice", &Police::DeathPolice)
        .Field("Suspicion", &Police::Suspicion)
        .Field("Determining", &Police::Determining)
        .Field("Confused", &Police::Confused)
        .Field("StopPoliceDive", &Police::StopPoliceDive)
        .Field("ActivePoliceDive", &Police::ActivePoliceDive)
        .Field("Dive", &Police::Dive)
        .Field("DisabledSummons", &Police::DisabledSummons)
        .Field("Tracking_CloseSummons", &Police::Tracking_CloseSummons)
        .Field("CloneSummons_GoToPoint", &Police::CloneSummons_GoToPoint)
        .Field("Trawl_Reloaded", &Police::Trawl_Reloaded)
        .Field("TrackRPG", &Police::TrackRPG)
        .Field("ActiveClip", &Police::ActiveClip)
        .Field("VerticalCapsule", &Police::VerticalCapsule)
        .Field("HorizontalCapsule", &Police::HorizontalCapsule)
        .Field("Mask", &Police::Mask)
        .Field("AS", &Police::AS)
        .Field("ClipElectricity", &Police::ClipElectricity)
        .Field("ClipTrawl_Shoot", &Police::ClipTrawl_Shoot)
        .Field("ClipSwat_Hit", &Police::ClipSwat_Hit)
        .Field("ClipSummons_Duplicate", &Police::ClipSummons_Duplicate)
        .Field("ClipHurt", &Police::ClipHurt)
        .Field("NMA", &Police::NMA)
        .Field("MG", &Police::MG)
        .Field("Types", &Police::Types)
        .Op("RandomPoint", &Police::RandomPoint)
        .Op("ChaseCharacter", &Police::ChaseCharacter)
        .Op("Death", &Police::Death)
        .Op("ResetPolice", &Police::ResetPolice)
        .Op("FollowVehicles", &Police::FollowVehicles)
        .Op("Celebration", &Police::Celebration)
        .Op("SuspicionPoint", &Police::SuspicionPoint)
        .Op("DetectedPoint", &Police::DetectedPoint)
        .Op("Wasted", &Police::Wasted)
        .Op("ShowClipElectricity", &Police::ShowClipElectricity)
        .Op("GettingUp", &Police::GettingUp)
        .Op("DisactiveClip", &Police::DisactiveClip)
        .Op("ManageConfused", &Police::ManageConfused);
}

}  // namespace opponents

#pragma once
// One police officer: patrols between random points of "All Point Patrol", turns suspicious
// when the player comes within RadiusSuspicion, chases him once he is seen by the Radar
// volume or once any officer is hit, catches him within 1.5 m of flat (ground-plane)
// distance, and lies knocked down on layer 12 for the level's getting-up time when a weapon
// hits him. Boss officers use the same component; their operations plug in by name at the
// hand-over points (a missing operation is skipped).
//
// The player, the level controller and the camera rig are reached by registered class name
// (engine/core/ByName.h): while one is not registered the call or read is skipped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/Animator.h"

namespace opponents {

class Police final : public engine::Component {
public:
    enum class Type : std::int32_t { Normal, Boss_Dive, Boss_Swat, Boss_Ghost, Boss_Helicopter, Boss_Trawl, Boss_Summons };

    static constexpr float kCatchDistance = 1.5f;        ///< m, flat
    static constexpr float kAlertGiveUpDistance = 10;    ///< m, flat: an alerted officer gives up at or beyond
    static constexpr float kSuspicionReached = 0.2f;     ///< m from the suspicious spot
    static constexpr float kConfusedTime = 4.5f;         ///< s
    static constexpr float kGettingUpToReset = 2;        ///< s from GettingUp to ResetPolice
    static constexpr float kCelebrationDelay = 2;        ///< s from a baton catch to Celebration
    static constexpr float kCelebrationToPatrol = 3.5f;  ///< s from Celebration to RandomPoint
    static constexpr float kZapDelay = 0.3f;             ///< s from the baton strike to its sound
    static constexpr int kLayerStanding = 13;
    static constexpr int kLayerKnockedDown = 12;

    // ---- fields, in the order the scenes and the other classes know them ----
    engine::ObjectRef Character;
    engine::ObjectRef ExclamationMark;
    engine::ObjectRef Radar;
    engine::ObjectRef FX_StarStunned;
    engine::ObjectRef FX_PoliceGhost;
    engine::ObjectRef Matraque_Electrique;  ///< optional baton with its own audio source
    engine::ObjectRef Police_Ghost;
    engine::ObjectRef RPG;
    std::vector<engine::ObjectRef> Swat_Props;
    std::vector<engine::ObjectRef> Swat_Accessories;
    std::vector<engine::ObjectRef> ListCloneSummons;
    engine::ObjectRef BossSummons;
    int LengthAnimationDive = 0;
    int LengthPoliceGhost = 0;
    int LengthCloneSummons = 0;
    int Health = 0;               ///< extra hits absorbed before going down
    float RadiusSuspicion = 3;    ///< m
    float WalkingSpeed = 1.5f;    ///< m/s
    float RunningSpeed = 4.5f;    ///< m/s
    engine::Ref<engine::Animator> AM;
    engine::Ref<engine::Transform> Point_Ghost;
    engine::Ref<engine::Transform> Point_Summons;
    std::vector<engine::Ref<engine::Transform>> PointPatrol;
    engine::Vec3 CurrentPoint;
    engine::Vec3 CurrentSuspicionPoint;
    engine::Vec3 PointCloneSummons;
    bool StopSearch = false;
    bool Detected = false;
    bool FollowVehicle = false;
    bool Chase = false;
    bool DeathPolice = false;
    bool Suspicion = false;
    bool Determining = false;
    bool Confused = false;
    bool StopPoliceDive = false;
    bool ActivePoliceDive = false;
    bool Dive = false;
    bool DisabledSummons = false;
    bool Tracking_CloseSummons = false;
    bool CloneSummons_GoToPoint = false;
    bool Trawl_Reloaded = false;
    bool TrackRPG = false;
    bool ActiveClip = false;
    std::vector<engine::Ref<engine::Collider>> VerticalCapsule;    ///< standing colliders
    std::vector<engine::Ref<engine::Collider>> HorizontalCapsule;  ///< lying colliders
    int Mask = 0;  ///< layer bits sensed by the suspicion sphere
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipElectricity, ClipTrawl_Shoot, ClipSwat_Hit, ClipSummons_Duplicate;
    std::vector<engine::ClipRef> ClipHurt;
    engine::Ref<engine::NavMeshAgent> NMA;
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame)
    Type Types = Type::Normal;

    // ---- hooks ----
    void SetUp() override;
    void Start() override;
    void Update() override;
    void PhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // ---- called by other parts of the game ----
    void RandomPoint();
    void ChaseCharacter();
    void Death(engine::Ref<engine::Transform> PointExplosion);
    void ResetPolice();
    void FollowVehicles();
    void Celebration();

    // ---- states ----
    void SuspicionPoint();
    void DetectedPoint();
    void Wasted();
    void ShowClipElectricity();
    void GettingUp();
    void DisactiveClip();
    void ManageConfused(bool Active);
    engine::Sequence DisabledConfused(float Timer);

    static void Describe(engine::TypeInfo<Police>& t);

private:
    /// The player's "Character" component, found by class; kept between calls (several a
    /// frame) while it is the same object's, it is live and enabled and the object's
    /// component list has kept its length, and looked up again otherwise.
    engine::Component* Player() const;
    bool Hidden() const;
    bool Caught() const;
    bool LevelLost() const;
    engine::Vec3 FlatPlayer() const;
    float FlatDistance() const;
    void SetGait(bool walking, bool running);
    void Show(const engine::ObjectRef& o, bool on);
    void SetColliders(std::vector<engine::Ref<engine::Collider>>& list, bool on);
    void CameraRequest(const char* flag);
    void SetHeightZero();

    mutable engine::Ref<engine::Component> player_;  ///< Player()'s last answer
    mutable engine::Handle playerOf_;                ///< the object it was found on
    mutable std::size_t playerParts_ = 0;            ///< that object's component count then
};

}  // namespace opponents

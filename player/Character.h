#pragma once
// The escaped prisoner the player steers (the object tagged "Character"): the touch state
// (the body is kinematic while the finger is off), the running animation and step sounds,
// footprints, coin pickup, capture and revival, counting freed prisoners and the escape run
// on the navigation agent to the vehicle. The police disguise (ModePolice) and the shuriken
// targeting live here; the tornado and the laser are called by name from the physics step
// and skipped until their power registers them.
//
// Outfits: the visible prisoner is the ClothCharacter child (its look and animator); each
// ClothPolice child is the disguise for one officer kind. Animator parameters go to all of
// them, so whichever outfit shows runs the same animation.
//
// Lifecycle: waiting (MainGame.StartGame false) → standing / moving (finger up / down) →
// caught (Wasted, until Revived) → escaping (Win: running → climbing → taking the seat).
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"

namespace player {

class PlayerController;

class Character final : public engine::Component {
public:
    static constexpr float kMagnetRadius = 4;    ///< m: coins this near fly to the player
    static constexpr float kMagnetSpeed = 20;    ///< m/s the coins fly at
    static constexpr float kStepSoundSpeed = 4;  ///< m/s from which a step sound starts
    static constexpr float kFootprintSpeed = 5;  ///< m/s above which footprints are left
    static constexpr float kClimbSpeed = 5;      ///< m/s up the vehicle's stairs
    static constexpr float kSeatSpeed = 8;       ///< m/s to the seat
    static constexpr float kStairsArrival = 0.5f;  ///< m from the foot of the stairs that counts as reaching them
    static constexpr float kWastedDelay = 0.5f;  ///< s from a baton catch to the electrocution
    static constexpr float kProtection = 2;      ///< s hidden after a revive
    static constexpr float kProbeLift = 0.05f;   ///< m above his position the ground probe starts
    static constexpr float kBallDragCaught = 5, kBallDragFree = 0.05f;  ///< 1/s
    static constexpr float kFlashStep = 0.05f;   ///< s each colour of the electrocution flash shows
    static constexpr float kPuffHeight = 2;      ///< m above the ground the disguise's puff appears
    static constexpr float kTornadoSpin = 2000;  ///< degrees per second the outfit spins in the tornado

    engine::ObjectRef Connect;                  ///< rope attachment point
    std::vector<engine::ObjectRef> PolySurface; ///< chain pieces worn, thrown off at the escape
    std::vector<engine::ObjectRef> Bomb;        ///< start-up: every object tagged "Bomb"
    engine::ObjectRef Vehicle;                  ///< start-up: tag "Vehicle"
    engine::ObjectRef CageCharacter;
    engine::TemplateRef EffectMoney;
    engine::TemplateRef Smoke, FX_Blood;
    engine::TemplateRef FX_FootSteps;
    engine::TemplateRef FX_ModePolice;
    engine::ObjectRef FX_Tornado;
    engine::ObjectRef FX_Laser;
    engine::TemplateRef Slash_Fire;
    std::vector<engine::ObjectRef> AllPolice;      ///< start-up: tag "Police"
    std::vector<engine::ObjectRef> AllPrisonnier;  ///< start-up: tag "Prisonnier"
    engine::ObjectRef ClothCharacter;
    std::vector<engine::ObjectRef> ClothPolice;
    engine::ObjectRef Laser_Glasses;
    engine::TemplateRef Ricochet;
    engine::ObjectRef Boss_Helicopter;             ///< start-up: tag "Helicopter"
    std::vector<engine::ObjectRef> Foot;           ///< the two feet
    engine::ObjectRef PointChildBall;
    engine::ObjectRef Hand;
    engine::ObjectRef PointLaser;
    engine::ObjectRef Body;
    engine::Vec3 PointSetting;       ///< world position of the seat taken
    engine::Vec3 AnglePointSitting;  ///< world Euler degrees of that seat
    engine::Vec3 OriginalPosition, OriginalRotation;
    float Timer = 0.15f;             ///< s between two footprints
    float Radius = 8;                ///< m
    float RadiusTornado = 4;         ///< m
    float Rate = 0;                  ///< physics-clock s before which no footprint is placed
    int LengthOfPrisonnier = 0;      ///< prisoners freed so far in this level
    int TypeOfAttack = 0;
    engine::Ref<engine::Animator> AM;
    engine::Ref<engine::Rigidbody> RB;
    bool Wasted = false;
    bool InvisibleFromPolice = false;
    bool RunningToVehicle = false, ClimbStairs = false, GoToSitting = false;
    bool SwitchFoot = false;
    bool ActiveFootStep = false;
    bool ModePolice = false, ModeAttackPolice = false, ModeTornado = false, ModeCyclops = false;
    bool ActiveTornado = false;
    bool UnRotateJoyStick = false;
    bool Win = false;
    bool IsDrag = false;
    bool StopPlayClip = false;
    std::vector<engine::Color> Color_Electricity;  ///< key colours of the electrocution flash
    engine::Ref<PlayerController> PC;
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame)
    engine::Ref<engine::NavMeshAgent> NMA;
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipWalking, ClipRope, ClipMoney, ClipWalls, ClipHideUP, ClipShuriken;
    std::vector<engine::ClipRef> ClipEscape;
    int MaskMoney = 0;   ///< layer mask of the coins
    int MaskPolice = 0;  ///< layer mask of the officers
    engine::ObjectRef Hit;        ///< what the ground probe hit last
    engine::ObjectRef Hit_Laser;  ///< what the laser's ray hit last (the cyclops power writes it)

    void Start() override;
    void Update() override;
    void PhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Capture; a second catch while caught changes nothing.
    void YouLose(bool Matraque, bool Cage);
    void Revived();
    /// One more prisoner freed; the last one starts the escape (at the revive if caught).
    void GoToVehicle();
    void SoundEscape();
    void ReloadPlayClip() { StopPlayClip = false; }
    void EnabledRotateJoyStick() { UnRotateJoyStick = false; }
    void ShowAnimationWasted();
    void UnConnectRope();
    /// Shows (true) or hides the police outfit of the level's officer kind; the others stay as they are.
    void ManageClothPolice(bool Enabled);
    /// The entry of ClothPolice that belongs to the level's officer kind: MainGame.PoliceTypes
    /// at "LengthDataPolice" (Nothing and Normal share entry 0; a counter past the table reads Nothing).
    int PoliceClothIndex() const;
    /// Shuriken targeting: one projectile at every officer in Radius who chases and has none.
    void ManageAttackPolice(int Type);

    static void Describe(engine::TypeInfo<Character>& t);

private:
    void StartEscape();
    void ReachStairs();
    void Boarding();
    void ManageFootStep(int Length);
    void PlayOneShot(const engine::ClipRef& clip);
    void SetAnim(const char* name, bool on);
    void SetTrigger(const char* name);
    /// The player's animator and those of his outfits: the disguise runs the same animation.
    std::vector<engine::Animator*> Animators() const;
    /// Disguise off: a puff per outfit shown, the outfits hidden, the prisoner's shown.
    void TakeOffDisguise(bool reveal);
    void PutOnDisguise();
    void SpawnPuff();
    void SetBodyColour(engine::Color c);
    engine::Sequence AnimationColorElectricity();
    void Show(const engine::ObjectRef& o, bool on);
    engine::Sequence ReInvisibleFromPolice();

    engine::SequenceId flash_{};   ///< the electrocution flash running, if any
    engine::Vec3 requested_;  ///< the agent's last destination on the run to the vehicle
    bool hasRequested_ = false;
};

}  // namespace player

#pragma once
// A barrel's blast: a sphere that grows from nothing to RangeRadius at 50 m/s (a 5 m blast
// grows for 0.1 s) and, on every frame while it grows, breaks what lies inside it through the
// shared breaking procedures: walls ("Bricks", thrown at 10 × their ExplosionForce), towers
// ("Tower"), prison parts ("Prison_Accessories"); and it knocks officers ("Police") away from
// its centre. It does not hurt the player, burst other barrels, or touch cages and doors.
// An armoured officer inside takes one hit on each frame of the growth.
//
// Lifecycle: spawned → growing (GrowUPRadius) → spent (Radius = RangeRadius). The blast
// never removes its own object; its template gives it an EffectLifetime for that.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace player {

class TNT final : public engine::Component {
public:
    /// Metres per second the radius grows at.
    static constexpr float kGrowSpeed = 50.0f;
    /// Factor on a wall's ExplosionForce (a tower's is 1).
    static constexpr float kWallFactor = 10.0f;
    static constexpr float kTowerFactor = 1.0f;

    engine::TemplateRef Smoke;                ///< dust over a broken wall or tower
    engine::TemplateRef FX_Explosion_Barrel;  ///< the fireball, turned 90° about x
    engine::TemplateRef EffectSmokeTNT;       ///< the smoke of the blast
    engine::TemplateRef FX_Blood;             ///< at an officer with no armour left
    engine::ObjectRef Character;              ///< the player (the level controller's Character)
    engine::ObjectRef Boss_Helicopter;        ///< tag "Helicopter", or none
    std::vector<engine::ObjectRef> AllPolice; ///< tag "Police", refreshed at each officer hit
    float Radius = 0;                         ///< m, current
    float RangeRadius = 0;                    ///< m, full
    bool GrowUPRadius = false;                ///< growing
    bool StopShotClip = false;                ///< this blast has played its wall sound
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipWalls;  ///< a wall or a tower breaking (once per blast)
    engine::ClipRef ClipTNT;    ///< the explosion
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame)

    void Start() override;
    void Update() override;

    static void Describe(engine::TypeInfo<TNT>& t);

private:
    void Explode();
    void ApplyBlast();
    void HitPolice(engine::GameObject& officer);
    void WallSound();
    void Haptic(const char* kind);
    void ChaseHelicopter();
    void Spawn(const engine::TemplateRef& effect, engine::Vec3 at, engine::Quat rotation = {});
};

}  // namespace player

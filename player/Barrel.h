#pragma once
// An explosive barrel (tag "Barrel"): its staves are its direct children. It bursts when the
// ball ("Bomb") or the player ("Character") touches it, at any speed, or when a power calls
// ShowTNT (the cyclops laser, the rotating balls): the staves come loose and fly apart,
// shrinking away (TNTDebris), the camera shakes, and the TNT blast is spawned 1 m above it.
// Nothing else bursts it: debris, staves, shuriken and other blasts are ignored.
//
// Lifecycle: intact → burst (the barrel object goes at the end of that frame).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace player {

class Barrel final : public engine::Component {
public:
    /// Where the blast is spawned, from the barrel's origin (its base), metres.
    static constexpr engine::Vec3 kBlastOffset{0, 1, 0};
    /// Mass of each loose stave, kg.
    static constexpr float kStaveMass = 0.01f;
    /// The lift each stave gets on top of its push (a one-step force: 4 m/s up at 0.01 kg).
    static constexpr engine::Vec3 kStaveLift{0, 2, 0};

    engine::TemplateRef TNT;        ///< the blast spawned at the burst (carries TNT)
    engine::TemplateRef FX_Broken;  ///< effect attached to each flying stave
    /// Push on each stave away from the barrel's origin, as a one-step force: a 0.01 kg stave
    /// leaves at 2 × Force m/s.
    float Force = 0;

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Bursts the barrel (once; later calls in the same frame do nothing).
    void ShowTNT();

    static void Describe(engine::TypeInfo<Barrel>& t);

private:
    void Touched(const engine::GameObject* other);
    void LoosenStave(engine::GameObject& stave, engine::Vec3 centre);
    bool burst_ = false;
};

}  // namespace player

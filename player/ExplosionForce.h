#pragma once
// How hard a wall's or a tower's pieces fly when it breaks. Every weapon's breaking
// procedure pushes each piece with (the weapon's factor) × Force, as a force acting for one
// physics step on a 0.01 kg piece: the piece leaves at 2 × Force m/s per unit of factor.
#include "engine/core/Component.h"

namespace player {

class ExplosionForce final : public engine::Component {
public:
    /// Scene value; divided by 10 once, when the component is set up, so a scene 20 acts as
    /// 2 (4 m/s at factor 1, 40 m/s from a blast's factor 10).
    float Force = 0;

    /// Divided at set-up rather than at the first step: a wall spawned and broken in the
    /// same frame (a blast reaching a freshly placed prop) must already use the divided value.
    void SetUp() override { Force /= 10.0f; }

    static void Describe(engine::TypeInfo<ExplosionForce>& t) { t.Field("Force", &ExplosionForce::Force); }
};

}  // namespace player

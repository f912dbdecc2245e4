#pragma once
// A one-off effect (dust, sparks, blood, a cartoon puff) that removes its own object once
// it has played, so a long level does not collect spent emitters.
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace player {

class EffectLifetime final : public engine::Component {
public:
    float seconds = 2.0f;  ///< of game time from the effect's start; 0 or less: kept

    void Start() override {
        if (seconds > 0) gameObject().world().Destroy(&gameObject(), seconds);
    }

    static void Describe(engine::TypeInfo<EffectLifetime>& t) { t.Field("seconds", &EffectLifetime::seconds); }
};

}  // namespace player

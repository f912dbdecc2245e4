#pragma once
// Marks a breakable part of a prison (tagged "Prison_Accessories") and carries the sound the
// weapons play when they smash it. No behaviour of its own: breaking a part never opens its
// prison; only a shattered wall does.
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace opponents {

class PrisonAccessories final : public engine::Component {
public:
    engine::ClipRef ClipExpload;  ///< played by the weapon that smashes the part

    static void Describe(engine::TypeInfo<PrisonAccessories>& t) { t.Field("ClipExpload", &PrisonAccessories::ClipExpload); }
};

}  // namespace opponents

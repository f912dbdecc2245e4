#pragma once
// The rope rig's pin: at start it hangs the rig's simulated rope from the player's Connect
// point at one end and from the ball's Connect point at the other. The rope simulation then
// keeps those ends there and pulls the ball along behind the player.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/ParticleRope.h"

namespace player {

class Rope final : public engine::Component {
public:
    engine::ObjectRef Character;          ///< the object tagged "Character"
    std::vector<engine::ObjectRef> Bomb;  ///< every object tagged "Bomb"
    int LengthBall = 0;                   ///< which entry of Bomb this rope holds
    engine::Vec3 OffSetPosition;          ///< placement of the rig relative to the player
    engine::Ref<engine::ParticleRope> OR;  ///< the rope on this object
    /// Which end of the rope goes on the player and which on the ball.
    engine::RopeEnd OPA_Character = engine::RopeEnd::First;
    engine::RopeEnd OPA_Bomb = engine::RopeEnd::Last;

    void Start() override;

    static void Describe(engine::TypeInfo<Rope>& t);
};

/// An object's rope attachment point: its component's `Connect` field when it has one
/// (class `componentClass`), else a child named "Connect", else the object itself.
engine::GameObject* ConnectPointOf(engine::GameObject* o, const char* componentClass);

}  // namespace player

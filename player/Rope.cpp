/*
 * Pins a simulated rope between the player and one ball, once, at start. Start looks both up by
 * tag, and ConnectPointOf chooses the exact attachment object for either end by the same
 * fallbacks.
 */
#include "player/Rope.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/ByName.h"

namespace player {

// Reaching other modules' classes by registered name (engine/core/ByName.h).
using engine::CallOp;
using engine::FindAnyByClass;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;
using engine::SetField;

// A null object gives null, and Start then skips that end; any other object yields a point, at
// worst itself.
engine::GameObject* ConnectPointOf(engine::GameObject* o, const char* componentClass) {
    if (!o) return nullptr;
    if (engine::GameObject* point = GetObject(FindByClass(o, componentClass), "Connect")) return point;
    if (engine::Transform* child = o->transform().Find("Connect")) return &child->gameObject();
    return o;
}

void Rope::Start() {
    engine::World& w = gameObject().world();
    Character = w.FindWithTag("Character");
    Bomb.clear();
    // LengthBall indexes the order in which the search returns the balls: with two of them 0 and 1
    // are valid, while 2 or -1 leaves the ball's end unattached.
    for (engine::GameObject* o : w.FindAllWithTag("Bomb")) Bomb.emplace_back(o);
    OR = GetComponent<engine::ParticleRope>();
    engine::ParticleRope* rope = OR.get();
    // Without a rope on this object the references above are still filled in, but nothing is
    // attached.
    if (!rope) return;
    if (engine::GameObject* point = ConnectPointOf(Character.get(), "Character")) rope->Attach(OPA_Character, point);
    // A rig whose ball is missing keeps its other end where the template left it.
    if (LengthBall >= 0 && std::size_t(LengthBall) < Bomb.size())
        if (engine::GameObject* point = ConnectPointOf(Bomb[std::size_t(LengthBall)].get(), "Bomb")) rope->Attach(OPA_Bomb, point);
}

void Rope::Describe(engine::TypeInfo<Rope>& t) {
    t.Field("Character", &Rope::Character)
        .Field("Bomb", &Rope::Bomb)
        .Field("LengthBall", &Rope::LengthBall)
        .Field("OffSetPosition", &Rope::OffSetPosition)
        .Field("OR", &Rope::OR)
        .Field("OPA_Character", &Rope::OPA_Character)
        .Field("OPA_Bomb", &Rope::OPA_Bomb);
}

}  // namespace player

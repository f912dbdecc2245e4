/*
 * Fills the engine's type registry with the player module's components, pairing a C++ class with
 * the string name that other code uses to find it.
 */
#include "player/PlayerComponents.h"

#include "engine/core/TypeInfo.h"
#include "player/Barrel.h"
#include "player/Bomb.h"
#include "player/BrickRecipe.h"
#include "player/Bricks.h"
#include "player/Character.h"
#include "player/EffectLifetime.h"
#include "player/ExplosionForce.h"
#include "player/PlayerController.h"
#include "player/Rope.h"
#include "player/RopeLinks.h"
#include "player/TNT.h"
#include "player/TNTDebris.h"

namespace player {

void RegisterPlayerComponents() {
    // By-name lookups match the string, not the C++ type: the rope code asks for "Character" and
    // "Bomb" this way, so renaming an entry here means changing such lookups with it.
    engine::Types().Register<ExplosionForce>("ExplosionForce");
    engine::Types().Register<Bricks>("Bricks");
    engine::Types().Register<BrickRecipe>("BrickRecipe");
    engine::Types().Register<Bomb>("Bomb");
    engine::Types().Register<Rope>("Rope");
    engine::Types().Register<RopeLinks>("RopeLinks");
    engine::Types().Register<EffectLifetime>("EffectLifetime");
    engine::Types().Register<PlayerController>("PlayerController");
    engine::Types().Register<Character>("Character");
    engine::Types().Register<Barrel>("Barrel");
    engine::Types().Register<TNT>("TNT");
    engine::Types().Register<TNTDebris>("TNTDebris");
}

}  // namespace player

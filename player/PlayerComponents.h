#pragma once
// The player's weapons and the breakable props: registered once by the app (and by tests).
namespace player {

/// Bomb, Rope, RopeLinks, ExplosionForce, Bricks, BrickRecipe and
/// EffectLifetime, by those names. Calling it again is harmless.
void RegisterPlayerComponents();

}  // namespace player

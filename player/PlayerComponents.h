#pragma once
// The player's weapons and the breakable props: registered once by the app (and by tests).
namespace player {

/// Bomb, Rope, RopeLinks, ExplosionForce, Bricks and BrickRecipe, by those names. Calling it again is harmless.
void RegisterPlayerComponents();

}  // namespace player

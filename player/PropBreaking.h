#pragma once
// The three ways a prop breaks, shared by every weapon (the ball, the rotating balls, the
// shuriken, the tornado, the laser, a barrel's blast, the helicopter's rockets). Each weapon
// plays its own sound and haptic before calling one of these and makes its own helicopter
// call after it; these do the rest.
//
// A push of strength s from O is the physics' explosion force with radius 0 and no upward
// modifier: s newtons away from O, acting for the next physics step only.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace player {

/// Mass of every broken-off piece, kg.
inline constexpr float kPieceMass = 0.01f;
/// Seconds a shattered wall or toppled tower object stays (its pieces live on by themselves).
inline constexpr float kPropRemoveDelay = 4.0f;

/// A wall ("Bricks"): the dust cloud `smoke` fitted to it, every piece off (the pieces of
/// its "Metals" children too) with a push of k × its ExplosionForce from `centre`, its
/// prison opened, its collider and obstacle gone, the wall removed 4 s later, every
/// officer into chase. `smoke` may be empty (no cloud).
void ShatterWall(engine::GameObject& wall, engine::Vec3 centre, float k, const std::string& smoke);
/// A tower ("Tower"): like a wall, without "Metals" parts or prisons.
void ToppleTower(engine::GameObject& tower, engine::Vec3 centre, float k, const std::string& smoke);
/// A prison part ("Prison_Accessories"): its pieces drop off without a push, the part goes
/// at once; its prison does not open and no officer is alerted.
void BreakPrisonPart(engine::GameObject& part);

/// Every officer (tag "Police") into chase.
void AlertAllPolice();

}  // namespace player

#pragma once
// The coin counter and the coin burst, shared by every screen that shows the balance (the
// level controller, and later the shop-like screens, which keep their own fields and call
// these): the label rolls toward the stored balance instead of jumping, and a reward throws
// ten coins around a point that then fly, one after another, into the coin icon.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine::ui {
class RectTransform;
}

namespace level {

/// Coins per second the counter rolls, up or down.
inline constexpr float kCoinRollPerSecond = 500;
/// Coins in one burst, whatever the amount paid.
inline constexpr int kBurstCoins = 10;
/// Scatter around the burst point, canvas units: x in [−120, 119], y in [−90, 89], whole numbers.
inline constexpr int kBurstHalfWidth = 120;
inline constexpr int kBurstHalfHeight = 90;
/// Seconds from the burst to the first coin leaving, then between coins.
inline constexpr float kFirstReleaseDelay = 0.5f;
inline constexpr float kReleaseGap = 0.05f;
/// Canvas units per second a released coin flies. The burst point must lie more than
/// kCoinFlySpeed × kReleaseGap (100) units from the icon, or the first coin to land ends the
/// burst before all ten have left.
inline constexpr float kCoinFlySpeed = 2000;

/// One rolling step: `current` truncated to a whole number, then moved toward `balance` by at
/// most kCoinRollPerSecond × dt, never past it.
float RollCoinCounter(float current, int balance, float dt);

/// Spawns the burst's coins around `point` (as described above) and moves each under the
/// point's parent, keeping where it is on screen. Coins that fail to spawn are left out.
std::vector<engine::ObjectRef> SpawnCoinBurst(const engine::TemplateRef& coin, engine::ui::RectTransform& point);

/// One flight step of the first `released` coins toward `target` (canvas units). A coin that
/// arrives is destroyed; when it is the most recently released one the burst is over: the
/// list is emptied, `released` is 0 and the result is true. Coins already destroyed are skipped.
bool FlyCoins(std::vector<engine::ObjectRef>& coins, int& released, engine::Vec3 target, float dt);

}  // namespace level

/*
 * Moves the displayed balance toward the stored one and runs the coin burst in two stages.
 * Spawning scatters the coins and returns their references; the caller then keeps that list and a
 * released count, and passes both to the flight step each frame until it reports the end.
 */
#include "level/CoinCounter.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace level {

float RollCoinCounter(float current, int balance, float dt) {
    // From 100.7 with dt 0.02 the step is 10, giving 110; a balance of 105 would stop it at 105.
    return engine::MoveTowards(std::trunc(current), float(balance), kCoinRollPerSecond * dt);
}

std::vector<engine::ObjectRef> SpawnCoinBurst(const engine::TemplateRef& coin, engine::ui::RectTransform& point) {
    std::vector<engine::ObjectRef> coins;
    engine::World& w = engine::TheWorld();
    engine::Transform& at = point.transform();
    for (int i = 0; i < kBurstCoins; ++i) {
        engine::GameObject* c = w.Spawn(coin.name, at.position(), engine::Quat(), &at);
        if (!c) continue;
        float x = float(w.random().Range(-kBurstHalfWidth, kBurstHalfWidth));
        float y = float(w.random().Range(-kBurstHalfHeight, kBurstHalfHeight));
        // The offset is set while the coin is still under the point, so it is measured from there;
        // the reparenting below then keeps the resulting place.
        c->transform().SetLocalPosition({x, y, 0});
        coins.push_back(c);
        c->transform().SetParent(at.parent(), true);
    }
    return coins;
}

bool FlyCoins(std::vector<engine::ObjectRef>& coins, int& released, engine::Vec3 target, float dt) {
    for (int i = 0; i < released && i < int(coins.size()); ++i) {
        engine::GameObject* c = coins[std::size_t(i)].get();
        if (!c || c->destroying()) continue;
        engine::Transform& t = c->transform();
        t.SetPosition(engine::MoveTowards(t.position(), target, kCoinFlySpeed * dt));
        // Arrived: the pose goes through the parent's matrix, so allow a thousandth of a unit.
        if (engine::Distance(t.position(), target) <= 1e-3f) {
            engine::TheWorld().Destroy(c);
            // With four released, only the coin at index 3 ends the burst. The list is emptied
            // inside the loop, so the return must follow at once.
            if (i == released - 1) {
                released = 0;
                coins.clear();
                return true;
            }
        }
    }
    return false;
}

}  // namespace level

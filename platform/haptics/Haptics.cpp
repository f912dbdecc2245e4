/*
 * Records each requested haptic and tries to play it as gamepad rumble. Without an input system it
 * still records.
 */
#include "platform/haptics/Haptics.h"

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace platform {

void Haptics::Play(HapticKind kind) {
    // Drops the oldest tenth in one go, so a full list does not shift its contents on every call.
    if (recorded_.size() >= kMaxRecorded) recorded_.erase(recorded_.begin(), recorded_.begin() + kMaxRecorded / 10);
    recorded_.push_back(kind);
    RumblePattern r = RumbleFor(kind);
    if (input_ && input_->Rumble(r.low, r.high, r.milliseconds)) ++played_;
}

std::vector<HapticKind> Haptics::TakeRecorded() {
    std::vector<HapticKind> out;
    out.swap(recorded_);
    return out;
}

Haptics& CurrentHaptics() {
    engine::World* w = engine::World::Current();
    if (Haptics* h = w ? w->Get<Haptics>() : nullptr) return *h;
    static Haptics none(nullptr);
    return none;
}

Haptics& InstallHaptics(engine::World& world) {
    if (Haptics* h = world.Get<Haptics>()) return *h;
    // The input system is looked up at this moment, so add it to the world first.
    return world.AddSubsystem(std::make_unique<Haptics>(world.Get<engine::InputSystem>()));
}

}  // namespace platform

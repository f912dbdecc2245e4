#pragma once
// Haptic feedback for the game: plays each request on the gamepad's rumble motors when a
// gamepad that can rumble is present, and records every request either way (the driver's
// `haptics` reads the record; tests read it too). With no device a request is still a
// success: there is simply nothing to shake.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "platform/haptics/HapticKind.h"

namespace engine {
class InputSystem;
}

namespace platform {

class Haptics : public engine::Subsystem {
public:
    /// `input` may be null (no gamepads at all); it must outlive this otherwise.
    explicit Haptics(engine::InputSystem* input) : input_(input) {}

    /// A light, medium or heavy impact, or the plain vibration.
    void Play(HapticKind kind);
    void Impact(HapticKind strength) { Play(strength); }
    void Vibrate() { Play(HapticKind::Vibrate); }

    /// Requests since the last call, oldest first.
    std::vector<HapticKind> TakeRecorded();
    /// Requests that a device actually played, since launch.
    int playedOnDevice() const { return played_; }

    /// Keeps at most this many unread requests (a long session with nobody reading).
    static constexpr std::size_t kMaxRecorded = 10000;

private:
    engine::InputSystem* input_;
    std::vector<HapticKind> recorded_;
    int played_ = 0;
};

/// The current world's haptics; without one (a bare world in a test) a recorder with no
/// device.
Haptics& CurrentHaptics();

/// Adds haptics to `world` on its input system (if it has one), or returns the one it has.
Haptics& InstallHaptics(engine::World& world);

}  // namespace platform

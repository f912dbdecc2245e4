#pragma once
// The kinds of haptic feedback the game asks for: three impact strengths and a plain
// vibration. The game applies its own on/off switch before asking.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class HapticKind : std::uint8_t { Light, Medium, Heavy, Vibrate };

/// "Light", "Medium", "Heavy", "Vibrate".
const char* HapticName(HapticKind k);
/// The kind by its name (exact case); none for any other string.
std::optional<HapticKind> ParseHapticKind(std::string_view name);

/// How a kind feels on a gamepad: the two rumble motors and how long they run. A phone's
/// impacts are short taps of rising strength; a plain vibration is a long buzz.
struct RumblePattern {
    float low = 0;   ///< low-frequency (heavy) motor, [0, 1]
    float high = 0;  ///< high-frequency (light) motor, [0, 1]
    std::uint32_t milliseconds = 0;
};
RumblePattern RumbleFor(HapticKind k);

}  // namespace platform

/*
 * Maps each haptic kind to its name and its gamepad rumble, and a name back to its kind.
 */
#include "platform/haptics/HapticKind.h"

namespace platform {

const char* HapticName(HapticKind k) {
    switch (k) {
        case HapticKind::Light: return "Light";
        case HapticKind::Medium: return "Medium";
        case HapticKind::Heavy: return "Heavy";
        case HapticKind::Vibrate: return "Vibrate";
    }
    return "?";
}

std::optional<HapticKind> ParseHapticKind(std::string_view n) {
    // Comparing with HapticName keeps both directions in step, but a new kind must be added to
    // this list or its name will not parse.
    for (HapticKind k : {HapticKind::Light, HapticKind::Medium, HapticKind::Heavy, HapticKind::Vibrate})
        if (n == HapticName(k)) return k;
    return std::nullopt;
}

RumblePattern RumbleFor(HapticKind k) {
    switch (k) {
        case HapticKind::Light: return {0.15f, 0.35f, 35};
        case HapticKind::Medium: return {0.45f, 0.6f, 60};
        case HapticKind::Heavy: return {1.0f, 0.8f, 100};
        case HapticKind::Vibrate: return {0.7f, 0.7f, 400};
    }
    // A value outside the enum gives zero strength for zero milliseconds.
    return {};
}

}  // namespace platform

#pragma once
// Whether the simulated ads service has a video of one kind to show: always, never, or
// decided afresh at each availability query (an unreliable network, so both of the game's
// paths get played).
#include <optional>
#include <string_view>

namespace platform {

enum class AdAvailability { Ready, None, Flaky };

/// "ready", "none", "flaky"; none for anything else.
std::optional<AdAvailability> ParseAdAvailability(std::string_view text);
const char* Name(AdAvailability a);

/// The two full-screen kinds; the banner is handled apart.
enum class AdKind { Rewarded, Interstitial };
const char* Name(AdKind k);  ///< "rewarded", "interstitial"

}  // namespace platform

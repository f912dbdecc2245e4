/*
 * Converts the availability setting between enum and text; matching is exact and case-sensitive,
 * so "Ready" gives no value.
 */
#include "platform/ads/AdAvailability.h"

namespace platform {

std::optional<AdAvailability> ParseAdAvailability(std::string_view text) {
    if (text == "ready") return AdAvailability::Ready;
    if (text == "none") return AdAvailability::None;
    if (text == "flaky") return AdAvailability::Flaky;
    return std::nullopt;
}

const char* Name(AdAvailability a) {
    switch (a) {
        case AdAvailability::Ready: return "ready";
        case AdAvailability::None: return "none";
        case AdAvailability::Flaky: return "flaky";
    }
    // Only a value outside the enumerators, such as a cast integer, gets here.
    return "?";
}

const char* Name(AdKind k) { return k == AdKind::Rewarded ? "rewarded" : "interstitial"; }

}  // namespace platform

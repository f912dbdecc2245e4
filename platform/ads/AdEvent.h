#pragma once
// One callback of the ads service, as its listeners receive it on the main thread.
//
// The order a video's callbacks come in (each group in one frame unless noted):
//   rewarded, shown:        RewardedOpened, RewardedStarted
//   rewarded, watched:      RewardedEnded, RewardedRewarded, RewardedClosed, RewardedAvailabilityChanged
//   rewarded, abandoned:    RewardedClosed, RewardedAvailabilityChanged          (no reward)
//   interstitial, shown:    InterstitialOpened, InterstitialShowSucceeded
//   interstitial, closed:   InterstitialClosed, then InterstitialReady or InterstitialLoadFailed
//   nothing to show:        RewardedShowFailed / InterstitialShowFailed
//   banner:                 BannerLoaded or BannerLoadFailed after each load; BannerClicked
// The availability report after a close is the next video having loaded (or not).
#include <string>

namespace platform {

enum class AdCallback {
    // Rewarded videos.
    RewardedAvailabilityChanged,  ///< `available` says whether a video can be shown now
    RewardedOpened,
    RewardedStarted,
    RewardedEnded,                ///< played to its end (comes before the reward)
    RewardedRewarded,             ///< paid out: the player watched to the end
    RewardedClosed,               ///< gone from the screen, watched or abandoned
    RewardedShowFailed,           ///< `error` says why
    RewardedClicked,
    // Interstitials.
    InterstitialReady,
    InterstitialLoadFailed,       ///< `error` says why
    InterstitialOpened,
    InterstitialShowSucceeded,
    InterstitialShowFailed,       ///< `error` says why
    InterstitialClicked,
    InterstitialClosed,
    // The banner.
    BannerLoaded,
    BannerLoadFailed,             ///< `error` says why
    BannerClicked,
    BannerScreenPresented,        ///< a full-screen page opened from the banner (not on desktop)
    BannerScreenDismissed,
    BannerLeftApplication,        ///< the banner sent the player out of the game (not on desktop)
};

/// "RewardedOpened", ...: the enumerator's own name, for logs and tests.
const char* Name(AdCallback c);

struct AdEvent {
    AdCallback type;
    std::string placement;   ///< the placement the video was shown for (videos only)
    bool available = false;  ///< RewardedAvailabilityChanged only
    std::string error;       ///< the failure callbacks only
};

}  // namespace platform

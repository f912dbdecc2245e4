/*
 * Turns a callback type into text through one switch, returning string literals that live for the
 * whole program, so callers may keep the pointer and must not free it.
 */
#include "platform/ads/AdEvent.h"

namespace platform {

const char* Name(AdCallback c) {
    // There is no default label, so compilers that check enum switches can point out an enumerator
    // added without its case; a default would usually silence that.
    switch (c) {
        case AdCallback::RewardedAvailabilityChanged: return "RewardedAvailabilityChanged";
        case AdCallback::RewardedOpened: return "RewardedOpened";
        case AdCallback::RewardedStarted: return "RewardedStarted";
        case AdCallback::RewardedEnded: return "RewardedEnded";
        case AdCallback::RewardedRewarded: return "RewardedRewarded";
        case AdCallback::RewardedClosed: return "RewardedClosed";
        case AdCallback::RewardedShowFailed: return "RewardedShowFailed";
        case AdCallback::RewardedClicked: return "RewardedClicked";
        case AdCallback::InterstitialReady: return "InterstitialReady";
        case AdCallback::InterstitialLoadFailed: return "InterstitialLoadFailed";
        case AdCallback::InterstitialOpened: return "InterstitialOpened";
        case AdCallback::InterstitialShowSucceeded: return "InterstitialShowSucceeded";
        case AdCallback::InterstitialShowFailed: return "InterstitialShowFailed";
        case AdCallback::InterstitialClicked: return "InterstitialClicked";
        case AdCallback::InterstitialClosed: return "InterstitialClosed";
        case AdCallback::BannerLoaded: return "BannerLoaded";
        case AdCallback::BannerLoadFailed: return "BannerLoadFailed";
        case AdCallback::BannerClicked: return "BannerClicked";
        case AdCallback::BannerScreenPresented: return "BannerScreenPresented";
        case AdCallback::BannerScreenDismissed: return "BannerScreenDismissed";
        case AdCallback::BannerLeftApplication: return "BannerLeftApplication";
    }
    // Reached only when the value matches no enumerator, such as an integer cast to the type;
    // callers get printable text rather than a null pointer.
    return "?";
}

}  // namespace platform

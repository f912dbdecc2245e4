#pragma once
// The one long-lived object between the game and the ads service: which placement asked for
// the ad on screen, which level is being played, whether interstitials are cooling down, and
// whether a rewarded video has just paid out. Screens that offer ads read and write its
// fields directly; every ad callback becomes analytics events here (design event first, then
// the matching app event).
//
// Reached through TimerAds::Instance. The first copy to be set up becomes the instance and
// survives scene loads; every later copy (each scene carries one) destroys its own object.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "platform/ads/AdEvent.h"
#include "platform/ads/AdsService.h"

class TimerAds : public engine::Component {
public:
    /// Seconds of scaled game time an interstitial or rewarded close keeps interstitials off.
    static constexpr float kCoolDownSeconds = 25;

    static inline engine::Ref<TimerAds> Instance;

    /// The placement that asked for the ad now on screen ("Next Level", "Revive", ...);
    /// written by every caller just before it asks for an ad.
    std::string AdPlacement;
    /// The level being played (the level controller copies "ProgressLevel" here); appended
    /// to interstitial and rewarded events.
    int LevelID = 0;
    /// Interstitial cool-down: while set, callers show no interstitial.
    bool StopAds = false;
    /// Set when a rewarded video has paid out; the first waiting screen to see it grants its
    /// reward and clears it. Stays set while nobody waits.
    bool RewardedVideoAdClosed = false;

    /// Starts the cool-down; a running one is neither restarted nor extended.
    void StartTimer();
    /// "RewardedOpened", "RewardedTaken", "RewardedFailed", "RewardedTriggered",
    /// "RewardedClosed": design event "Rewarded:<placement>:<What>:<level>" and the app event
    /// with the placement. Any other name does nothing.
    void EventRewardVideo(const std::string& Event_Name);
    /// "InterstitialReady", "InterstitialLoadFailed", "InterstitialShowSucceeded",
    /// "InterstitialShowFailed", "InterstitialClosed", "InterstitialClicked": design event
    /// "Interstitials:<What>:<level>" and the app event. Any other name does nothing.
    void EventInterstitial(const std::string& Event_Name);
    /// "BannerLoaded", "BannerCollapsed", "BannerExpanded", "BannerClicked",
    /// "BannerLoadFailed": design event "Banner:<What>" (no level) and the app event.
    void EventBanner(const std::string& Event_Name);

    /// The ad event bridge: the game's reaction to one callback of the ads service.
    void OnAdEvent(const platform::AdEvent& e);

    void SetUp() override;
    void OnDestroy() override;

    static void Describe(engine::TypeInfo<TimerAds>& t);

private:
    engine::Sequence CoolDown();

    platform::AdsService* ads_ = nullptr;  ///< the service the bridge listens to (outlives the world)
    platform::AdsService::ListenerId listener_ = 0;
};

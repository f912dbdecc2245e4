/*
 * Turns ad callbacks into game state and analytics. The listener added in SetUp passes each
 * callback to OnAdEvent, which starts the cool-down, marks a payout or names an event; the Event
 * methods look that name up in a table, send the design event and then the app event. AdPlacement
 * and LevelID are read at the moment of sending, so they must be set before the callback arrives.
 * StopAds is shared between StartTimer, which sets it, and the CoolDown sequence, which clears it.
 */
#include "services/TimerAds.h"

#include <string_view>

#include "engine/prefs/Prefs.h"
#include "level/ProgressKeys.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "services/FacebookEvent.h"
#include "services/LongLived.h"

namespace {

using AppEvent = void (FacebookEvent::*)();
using PlacementAppEvent = void (FacebookEvent::*)(const std::string&);

// The suffix carries a colon at both ends because it stands between the placement and the level
// number.
struct RewardedRow {
    std::string_view name, suffix;
    PlacementAppEvent appEvent;
};
constexpr RewardedRow kRewarded[] = {
    {"RewardedOpened", ":Opened:", &FacebookEvent::LogRewardedOpenedEvent},
    {"RewardedTaken", ":Taken:", &FacebookEvent::LogRewardedTakenEvent},
    {"RewardedFailed", ":Failed:", &FacebookEvent::LogRewardedFailedEvent},
    {"RewardedTriggered", ":Triggered:", &FacebookEvent::LogRewardedTriggeredEvent},
    {"RewardedClosed", ":Closed:", &FacebookEvent::LogRewardedClosedEvent},
};

// Shared by interstitials and banners, whose app events take no argument.
struct PlainRow {
    std::string_view name, designEvent;  ///< interstitials: a prefix the level number follows
    AppEvent appEvent;
};
constexpr PlainRow kInterstitial[] = {
    {"InterstitialReady", "Interstitials:Ready:", &FacebookEvent::LogInterstitialReadyEvent},
    {"InterstitialLoadFailed", "Interstitials:LoadFailed:", &FacebookEvent::LogInterstitialLoadFailedEvent},
    {"InterstitialShowSucceeded", "Interstitials:ShowSucceeded:", &FacebookEvent::LogInterstitialShowSucceededEvent},
    {"InterstitialShowFailed", "Interstitials:ShowFailed:", &FacebookEvent::LogInterstitialShowFailedEvent},
    {"InterstitialClosed", "Interstitials:Closed:", &FacebookEvent::LogInterstitialClosedEvent},
    {"InterstitialClicked", "Interstitials:Clicked:", &FacebookEvent::LogInterstitialClickedEvent},
};
// These names are complete and end without a colon, since no level is appended.
constexpr PlainRow kBanner[] = {
    {"BannerLoaded", "Banner:Loaded", &FacebookEvent::LogBannerLoadedEvent},
    {"BannerCollapsed", "Banner:Collapsed", &FacebookEvent::LogBannerCollapsedEvent},
    {"BannerExpanded", "Banner:Expanded", &FacebookEvent::LogBannerExpandedEvent},
    {"BannerClicked", "Banner:Clicked", &FacebookEvent::LogBannerClickedEvent},
    {"BannerLoadFailed", "Banner:LoadFailed", &FacebookEvent::LogBannerLoadFailedEvent},
};

// Exact, case-sensitive search. The result points into a constant table, so it stays valid; null
// means the name is unknown, and callers then send nothing.
template <class Row, std::size_t N> const Row* Find(const Row (&rows)[N], std::string_view name) {
    for (const Row& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

/// App events go through the live FacebookEvent; a scene without one is a design error
/// that loses only the app event, never the design event before it.
template <class... A> void SendAppEvent(void (FacebookEvent::*op)(A...), const std::string& arg = {}) {
    FacebookEvent* f = FacebookEvent::Instance.get();
    if (!f) return;
    // Decided at compile time, since a method without parameters could not be compiled with an
    // argument; for those, arg is ignored.
    if constexpr (sizeof...(A) == 0) (f->*op)();
    else (f->*op)(arg);
}

}  // namespace

void TimerAds::SetUp() {
    // A duplicate must stop here: with a listener of its own, a callback could be handled twice.
    if (!services::ClaimInstance(*this, Instance)) return;
    ads_ = &platform::Ads();
    // The listener holds a Ref and looks it up on each call, so a callback that comes after this
    // component has gone does nothing.
    listener_ = ads_->AddListener([self = engine::Ref<TimerAds>(this)](const platform::AdEvent& e) {
        if (TimerAds* t = self.get()) t->OnAdEvent(e);
    });
}

void TimerAds::OnDestroy() {
    // Only the instance ever added a listener, so a duplicate has none to remove.
    if (!services::ReleaseInstance(*this, Instance)) return;
    if (ads_) ads_->RemoveListener(listener_);
    ads_ = nullptr;
}

void TimerAds::StartTimer() {
    // StopAds also tells that a cool-down is running: closes at 0 s and 10 s still end it at 25 s,
    // not 35 s.
    if (StopAds) return;
    StopAds = true;
    StartSequence(CoolDown());
}

engine::Sequence TimerAds::CoolDown() {
    // The flag was set before this sequence started, so interstitials are held off for the whole
    // wait.
    co_await engine::seconds(kCoolDownSeconds);
    StopAds = false;
}

void TimerAds::EventRewardVideo(const std::string& Event_Name) {
    const RewardedRow* r = Find(kRewarded, Event_Name);
    if (!r) return;
    // With placement "Revive", level 7 and "RewardedTaken" this gives "Rewarded:Revive:Taken:7".
    platform::Analytics().DesignEvent("Rewarded:" + AdPlacement + std::string(r->suffix) + std::to_string(LevelID));
    SendAppEvent(r->appEvent, AdPlacement);
}

void TimerAds::EventInterstitial(const std::string& Event_Name) {
    const PlainRow* r = Find(kInterstitial, Event_Name);
    if (!r) return;
    // The level ends the name: "InterstitialClosed" on level 7 gives "Interstitials:Closed:7".
    platform::Analytics().DesignEvent(std::string(r->designEvent) + std::to_string(LevelID));
    SendAppEvent(r->appEvent);
}

void TimerAds::EventBanner(const std::string& Event_Name) {
    const PlainRow* r = Find(kBanner, Event_Name);
    if (!r) return;
    // The table's text is sent unchanged, so banner events are not split by level.
    platform::Analytics().DesignEvent(r->designEvent);
    SendAppEvent(r->appEvent);
}

void TimerAds::OnAdEvent(const platform::AdEvent& e) {
    using C = platform::AdCallback;
    engine::PreferencesStore& prefs = engine::Prefs();
    // Callbacks the table marks "forward" would now pass to other listeners of the game's
    // own; the game registers none, so forwarding is nothing to do here.
    switch (e.type) {
    case C::RewardedClosed:
        // Closing only starts the cool-down; the reward is handled by its own callback, so neither
        // depends on which of the two comes first.
        StartTimer();
        (void)platform::Ads().IsRewardedVideoAvailable();  // asked so the next video loads; answer unused
        break;
    case C::RewardedRewarded:
        // The flag is stored after sending, so later rewards skip this block, in later launches
        // too as long as the preference is kept.
        if (prefs.GetInt(keys::FirstTakenRewardedEver) == 0) {
            platform::Analytics().DesignEvent("Rewarded:FirstWatched:" + AdPlacement);
            SendAppEvent(&FacebookEvent::LogFirstRewardedEverEvent, AdPlacement);
            prefs.SetInt(keys::FirstTakenRewardedEver, 1);
        }
        // Tested separately from the flag above: with both at 0, one reward sends both first-time
        // events and then "RewardedTaken", three design events in all.
        if (prefs.GetInt(keys::FirstTakenRewardedSession) == 0) {
            platform::Analytics().DesignEvent("Rewarded:FirstWatchedSession:" + AdPlacement);
            SendAppEvent(&FacebookEvent::LogFirstRewardedSessionEvent, AdPlacement);
            prefs.SetInt(keys::FirstTakenRewardedSession, 1);
        }
        // Only a payout sets this, so a video closed without a reward grants nothing to a waiting
        // screen.
        RewardedVideoAdClosed = true;
        EventRewardVideo("RewardedTaken");
        break;
    case C::InterstitialReady: EventInterstitial("InterstitialReady"); break;
    case C::InterstitialOpened: EventInterstitial("InterstitialShowSucceeded"); break;
    case C::InterstitialClicked: EventInterstitial("InterstitialClicked"); break;
    case C::InterstitialClosed:
        // Does nothing if a rewarded close has already started a cool-down that is still running.
        StartTimer();
        EventInterstitial("InterstitialClosed");
        (void)platform::Ads().IsInterstitialReady();  // asked so the next one loads; answer unused
        break;
    case C::BannerLoaded: EventBanner("BannerLoaded"); break;
    case C::BannerLoadFailed: EventBanner("BannerLoadFailed"); break;
    case C::BannerClicked: EventBanner("BannerClicked"); break;
    // Forward only, or nothing at all: availability changes, video started/ended, show
    // failures, a click on a rewarded video, interstitial load failures and show successes
    // (the open already reported it), the banner's page events.
    case C::RewardedAvailabilityChanged:
    // The callbacks are listed one by one without a default, so a compiler that checks switches
    // can point out a newly added one.
    case C::RewardedOpened:
    case C::RewardedStarted:
    case C::RewardedEnded:
    case C::RewardedShowFailed:
    case C::RewardedClicked:
    case C::InterstitialLoadFailed:
    case C::InterstitialShowSucceeded:
    case C::InterstitialShowFailed:
    case C::BannerScreenPresented:
    case C::BannerScreenDismissed:
    case C::BannerLeftApplication: break;
    }
}

void TimerAds::Describe(engine::TypeInfo<TimerAds>& t) {
    // Registers the four public state fields and the callable operations; the service pointer and
    // listener id stay out because they only mean something while this instance is running.
    t.Field("AdPlacement", &TimerAds::AdPlacement)
        .Field("LevelID", &TimerAds::LevelID)
        .Field("StopAds", &TimerAds::StopAds)
        .Field("RewardedVideoAdClosed", &TimerAds::RewardedVideoAdClosed)
        .Op("StartTimer", &TimerAds::StartTimer)
        .Op("EventRewardVideo", &TimerAds::EventRewardVideo)
        .Op("EventInterstitial", &TimerAds::EventInterstitial)
        .Op("EventBanner", &TimerAds::EventBanner);
}

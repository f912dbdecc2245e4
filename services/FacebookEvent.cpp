/*
 * Turns each game event into one LogAppEvent call on the platform's social service. A public
 * method supplies the fixed event name and, where there is one, a single parameter; one of three
 * Send overloads, chosen by argument type, packs it and hands it on. The object keeps no state
 * between calls, so events may come in any order and a repeated call sends a repeated event. SetUp
 * and OnDestroy only claim and give up the shared Instance through which TimerAds reaches these
 * methods.
 */
#include "services/FacebookEvent.h"

#include <string_view>

#include "platform/analytics/AnalyticsSubsystem.h"
#include "services/LongLived.h"

namespace {

// For events without parameters: the braces pass an empty parameter list.
void Send(std::string_view name) { platform::Social().LogAppEvent(name, {}); }
// Widens the int to 64 bits before wrapping it, so the value travels as an integer and not as
// text: level 7 goes out as "LevelID" with the integer 7.
void Send(std::string_view name, std::string_view param, int value) {
    platform::Social().LogAppEvent(name, {{std::string(param), platform::AppEventValue(std::int64_t(value))}});
}
// The text counterpart, picked when the value is a std::string. The key is converted by hand
// because a string_view does not turn into a std::string implicitly.
void Send(std::string_view name, std::string_view param, const std::string& value) {
    platform::Social().LogAppEvent(name, {{std::string(param), platform::AppEventValue(value)}});
}

}  // namespace

// The result is ignored because nothing follows the claim: a duplicate has already asked the world
// to destroy its object.
void FacebookEvent::SetUp() { services::ClaimInstance(*this, Instance); }
// The release compares handles, so a dying duplicate cannot clear the live Instance. Once the real
// one has gone, TimerAds finds no instance and skips its app events.
void FacebookEvent::OnDestroy() { services::ReleaseInstance(*this, Instance); }

void FacebookEvent::LogGameLaunchedEvent() { Send("GameLaunched"); }
// The number is sent as given, with no range check and no counting here; the caller must know
// which session it is.
void FacebookEvent::LogSessionStartedEvent(int SessionNumber) { Send("SessionStarted", "SessionNumber", SessionNumber); }
// Start, fail and complete share the "LevelID" key, so the three events of one level can be
// matched by its value.
void FacebookEvent::LogLevelStartEvent(int LevelID) { Send("LevelStart", "LevelID", LevelID); }
void FacebookEvent::LogLevelFailEvent(int LevelID) { Send("LevelFail", "LevelID", LevelID); }
void FacebookEvent::LogLevelCompleteEvent(int LevelID) { Send("LevelComplete", "LevelID", LevelID); }
void FacebookEvent::LogTutorialStepStartedEvent(int TutorialStep) { Send("TutorialStepStarted", "TutorialStep", TutorialStep); }
void FacebookEvent::LogTutorialStepCompletedEvent(int TutorialStep) {
    Send("TutorialStepCompleted", "TutorialStep", TutorialStep);
}
// Being first is decided by the caller: TimerAds checks and sets a stored flag around this call,
// while the method itself would send every time.
void FacebookEvent::LogFirstRewardedEverEvent(const std::string& RewardedName) {
    Send("FirstRewardedEver", "RewardedName", RewardedName);
}
void FacebookEvent::LogFirstRewardedSessionEvent(const std::string& RewardedName) {
    Send("FirstRewardedSession", "RewardedName", RewardedName);
}
// TimerAds keeps pointers to several of these placement methods in a table, so their signature,
// one const std::string& and no result, must stay the same.
void FacebookEvent::LogRewardedTriggeredEvent(const std::string& RewardedName) {
    Send("RewardedTriggered", "RewardedName", RewardedName);
}
void FacebookEvent::LogRewardedSuggestedEvent(const std::string& RewardedName) {
    Send("RewardedSuggested", "RewardedName", RewardedName);
}
void FacebookEvent::LogRewardedOpenedEvent(const std::string& RewardedName) { Send("RewardedOpened", "RewardedName", RewardedName); }
void FacebookEvent::LogRewardedFailedEvent(const std::string& RewardedName) { Send("RewardedFailed", "RewardedName", RewardedName); }
void FacebookEvent::LogRewardedTakenEvent(const std::string& RewardedName) { Send("RewardedTaken", "RewardedName", RewardedName); }
void FacebookEvent::LogRewardedClosedEvent(const std::string& RewardedName) { Send("RewardedClosed", "RewardedName", RewardedName); }
// TimerAds calls the interstitial and banner methods through a pointer type without arguments; the
// level number goes into its design event and not into the app event.
void FacebookEvent::LogInterstitialReadyEvent() { Send("InterstitialReady"); }
void FacebookEvent::LogInterstitialLoadFailedEvent() { Send("InterstitialLoadFailed"); }
void FacebookEvent::LogInterstitialShowSucceededEvent() { Send("InterstitialShowSucceeded"); }
void FacebookEvent::LogInterstitialShowFailedEvent() { Send("InterstitialShowFailed"); }
void FacebookEvent::LogInterstitialClosedEvent() { Send("InterstitialClosed"); }
void FacebookEvent::LogInterstitialClickedEvent() { Send("InterstitialClicked"); }
void FacebookEvent::LogBannerLoadedEvent() { Send("BannerLoaded"); }
void FacebookEvent::LogBannerCollapsedEvent() { Send("BannerCollapsed"); }
void FacebookEvent::LogBannerExpandedEvent() { Send("BannerExpanded"); }
void FacebookEvent::LogBannerClickedEvent() { Send("BannerClicked"); }
void FacebookEvent::LogBannerLoadFailedEvent() { Send("BannerLoadFailed"); }

void FacebookEvent::Describe(engine::TypeInfo<FacebookEvent>& t) {
    // Each operation is registered under its method's own name, so renaming a method means
    // changing the string and the pointer together.
    t.Op("LogGameLaunchedEvent", &FacebookEvent::LogGameLaunchedEvent)
        .Op("LogSessionStartedEvent", &FacebookEvent::LogSessionStartedEvent)
        .Op("LogLevelStartEvent", &FacebookEvent::LogLevelStartEvent)
        .Op("LogLevelFailEvent", &FacebookEvent::LogLevelFailEvent)
        .Op("LogLevelCompleteEvent", &FacebookEvent::LogLevelCompleteEvent)
        .Op("LogTutorialStepStartedEvent", &FacebookEvent::LogTutorialStepStartedEvent)
        .Op("LogTutorialStepCompletedEvent", &FacebookEvent::LogTutorialStepCompletedEvent)
        .Op("LogFirstRewardedEverEvent", &FacebookEvent::LogFirstRewardedEverEvent)
        .Op("LogFirstRewardedSessionEvent", &FacebookEvent::LogFirstRewardedSessionEvent)
        .Op("LogRewardedTriggeredEvent", &FacebookEvent::LogRewardedTriggeredEvent)
        .Op("LogRewardedSuggestedEvent", &FacebookEvent::LogRewardedSuggestedEvent)
        .Op("LogRewardedOpenedEvent", &FacebookEvent::LogRewardedOpenedEvent)
        .Op("LogRewardedFailedEvent", &FacebookEvent::LogRewardedFailedEvent)
        .Op("LogRewardedTakenEvent", &FacebookEvent::LogRewardedTakenEvent)
        .Op("LogRewardedClosedEvent", &FacebookEvent::LogRewardedClosedEvent)
        .Op("LogInterstitialReadyEvent", &FacebookEvent::LogInterstitialReadyEvent)
        .Op("LogInterstitialLoadFailedEvent", &FacebookEvent::LogInterstitialLoadFailedEvent)
        .Op("LogInterstitialShowSucceededEvent", &FacebookEvent::LogInterstitialShowSucceededEvent)
        .Op("LogInterstitialShowFailedEvent", &FacebookEvent::LogInterstitialShowFailedEvent)
        .Op("LogInterstitialClosedEvent", &FacebookEvent::LogInterstitialClosedEvent)
        .Op("LogInterstitialClickedEvent", &FacebookEvent::LogInterstitialClickedEvent)
        .Op("LogBannerLoadedEvent", &FacebookEvent::LogBannerLoadedEvent)
        .Op("LogBannerCollapsedEvent", &FacebookEvent::LogBannerCollapsedEvent)
        .Op("LogBannerExpandedEvent", &FacebookEvent::LogBannerExpandedEvent)
        .Op("LogBannerClickedEvent", &FacebookEvent::LogBannerClickedEvent)
        .Op("LogBannerLoadFailedEvent", &FacebookEvent::LogBannerLoadFailedEvent);
}

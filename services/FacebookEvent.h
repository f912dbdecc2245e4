#pragma once
// Every app event the game sends to the social network's app-events service: one operation
// per event, each sending the event name with exactly the parameters shown and nothing
// else. No state.
//
// Reached through FacebookEvent::Instance; a copy that finds an instance alive destroys its
// own object, as TimerAds does.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class FacebookEvent : public engine::Component {
public:
    static inline engine::Ref<FacebookEvent> Instance;

    void LogGameLaunchedEvent();                                           ///< "GameLaunched"
    void LogSessionStartedEvent(int SessionNumber);                        ///< "SessionStarted" {"SessionNumber"}
    void LogLevelStartEvent(int LevelID);                                  ///< "LevelStart" {"LevelID"}
    void LogLevelFailEvent(int LevelID);                                   ///< "LevelFail" {"LevelID"}
    void LogLevelCompleteEvent(int LevelID);                               ///< "LevelComplete" {"LevelID"}
    void LogTutorialStepStartedEvent(int TutorialStep);                    ///< "TutorialStepStarted" {"TutorialStep"}
    void LogTutorialStepCompletedEvent(int TutorialStep);                  ///< "TutorialStepCompleted" {"TutorialStep"}
    void LogFirstRewardedEverEvent(const std::string& RewardedName);       ///< "FirstRewardedEver" {"RewardedName"}
    void LogFirstRewardedSessionEvent(const std::string& RewardedName);    ///< "FirstRewardedSession" {"RewardedName"}
    void LogRewardedTriggeredEvent(const std::string& RewardedName);       ///< "RewardedTriggered" {"RewardedName"}
    void LogRewardedSuggestedEvent(const std::string& RewardedName);       ///< "RewardedSuggested" {"RewardedName"}
    void LogRewardedOpenedEvent(const std::string& RewardedName);          ///< "RewardedOpened" {"RewardedName"}
    void LogRewardedFailedEvent(const std::string& RewardedName);          ///< "RewardedFailed" {"RewardedName"}
    void LogRewardedTakenEvent(const std::string& RewardedName);           ///< "RewardedTaken" {"RewardedName"}
    void LogRewardedClosedEvent(const std::string& RewardedName);          ///< "RewardedClosed" {"RewardedName"}
    void LogInterstitialReadyEvent();                                      ///< "InterstitialReady"
    void LogInterstitialLoadFailedEvent();                                 ///< "InterstitialLoadFailed"
    void LogInterstitialShowSucceededEvent();                              ///< "InterstitialShowSucceeded"
    void LogInterstitialShowFailedEvent();                                 ///< "InterstitialShowFailed"
    void LogInterstitialClosedEvent();                                     ///< "InterstitialClosed"
    void LogInterstitialClickedEvent();                                    ///< "InterstitialClicked"
    void LogBannerLoadedEvent();                                           ///< "BannerLoaded"
    void LogBannerCollapsedEvent();                                        ///< "BannerCollapsed"
    void LogBannerExpandedEvent();                                         ///< "BannerExpanded"
    void LogBannerClickedEvent();                                          ///< "BannerClicked"
    void LogBannerLoadFailedEvent();                                       ///< "BannerLoadFailed"

    void SetUp() override;
    void OnDestroy() override;

    static void Describe(engine::TypeInfo<FacebookEvent>& t);
};

// The social network's side: every app event by its registered operation name with exactly
// its parameters, and the SDK's start-up from the boot scene (launch reported once it has
// started, one log line when it could not, the game's time scale kept while it covers it).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "services/FacebookSdk.h"
#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

using Lines = std::vector<std::string>;

/// Collects the log lines written while it lives.
class LogCapture {
public:
    // spdlog's default logger is shared by the whole process, so the one in place is kept in
    // previous_ before the swap. The new sink writes into text_ by reference, which ties the
    // capture logger's use to the lifetime of this object.
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        // Only the message itself is written, without time or level, so captured lines can be
        // compared with plain strings.
        sink->set_pattern("%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    }
    // The destructor body runs before the members are destroyed, so the default logger stops
    // pointing at text_ while the stream still exists.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    // Splits what has been written so far at line ends. No output gives an empty list, and a
    // message with a line break inside it would count as two lines.
    Lines lines() const {
        Lines out;
        std::istringstream in(text_.str());
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream text_;
};

// ---- app events ----

struct AppEventCase {
    const char* op;
    // Empty for an operation without parameters. The test turns it into an argument list of length
    // zero or one.
    std::optional<engine::Value> arg;
    std::string expected;
};

class AppEventTest : public ServicesFixture, public ::testing::WithParamInterface<AppEventCase> {
protected:
    // The scene has to be loaded here because the test body dereferences FacebookEvent::Instance
    // at once. Nothing drains the event record afterwards, so the exact comparison in the test
    // also relies on the load itself sending no events.
    void SetUp() override {
        ServicesFixture::SetUp();
        Scene("Level", std::string("[") + kSingletons + "]");
        Launch({"Level"});
        ASSERT_TRUE(Load("Level").ok());
    }
};

TEST_P(AppEventTest, EachOperationSendsItsEventWithExactlyItsParameters) {
    const AppEventCase& c = GetParam();
    FacebookEvent& f = *FacebookEvent::Instance;
    // The operation is found by its registered name instead of being called as a C++ method, so a
    // missing or misspelt registration fails the test even though the method exists.
    const engine::OpDesc* op = f.type().FindOp(c.op);
    ASSERT_NE(op, nullptr) << c.op << " is not registered";
    std::vector<engine::Value> args;
    if (c.arg) args.push_back(*c.arg);
    // The count is checked before the call so that invoke is not handed an argument list that
    // disagrees with the registered parameters.
    ASSERT_EQ(op->params.size(), args.size()) << c.op;
    op->invoke(f, args);
    // The whole list is compared, so a second event or an extra parameter fails as well as a
    // missing one.
    EXPECT_EQ(Events(), (Lines{c.expected})) << c.op;
}

engine::Value Int(int n) { return engine::Value::Int(n); }
engine::Value Str(const char* s) { return engine::Value::String(s); }

// The case index is part of each test name because LogRewardedSuggestedEvent appears twice, once
// with a Chinese placement, and GoogleTest requires the names within a suite to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppEventTest,
    ::testing::Values(
        AppEventCase{"LogGameLaunchedEvent", {}, "app GameLaunched"},
        AppEventCase{"LogSessionStartedEvent", Int(3), R"(app SessionStarted {"SessionNumber":3})"},
        AppEventCase{"LogLevelStartEvent", Int(12), R"(app LevelStart {"LevelID":12})"},
        AppEventCase{"LogLevelFailEvent", Int(12), R"(app LevelFail {"LevelID":12})"},
        AppEventCase{"LogLevelCompleteEvent", Int(12), R"(app LevelComplete {"LevelID":12})"},
        AppEventCase{"LogTutorialStepStartedEvent", Int(2), R"(app TutorialStepStarted {"TutorialStep":2})"},
        AppEventCase{"LogTutorialStepCompletedEvent", Int(2), R"(app TutorialStepCompleted {"TutorialStep":2})"},
        AppEventCase{"LogFirstRewardedEverEvent", Str("Revive"), R"(app FirstRewardedEver {"RewardedName":"Revive"})"},
        AppEventCase{"LogFirstRewardedSessionEvent", Str("Revive"), R"(app FirstRewardedSession {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedTriggeredEvent", Str("Revive"), R"(app RewardedTriggered {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedSuggestedEvent", Str("Revive"), R"(app RewardedSuggested {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedOpenedEvent", Str("Revive"), R"(app RewardedOpened {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedFailedEvent", Str("Revive"), R"(app RewardedFailed {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedTakenEvent", Str("Revive"), R"(app RewardedTaken {"RewardedName":"Revive"})"},
        AppEventCase{"LogRewardedClosedEvent", Str("Revive"), R"(app RewardedClosed {"RewardedName":"Revive"})"},
        AppEventCase{"LogInterstitialReadyEvent", {}, "app InterstitialReady"},
        AppEventCase{"LogInterstitialLoadFailedEvent", {}, "app InterstitialLoadFailed"},
        AppEventCase{"LogInterstitialShowSucceededEvent", {}, "app InterstitialShowSucceeded"},
        AppEventCase{"LogInterstitialShowFailedEvent", {}, "app InterstitialShowFailed"},
        AppEventCase{"LogInterstitialClosedEvent", {}, "app InterstitialClosed"},
        AppEventCase{"LogInterstitialClickedEvent", {}, "app InterstitialClicked"},
        AppEventCase{"LogBannerLoadedEvent", {}, "app BannerLoaded"},
        AppEventCase{"LogBannerCollapsedEvent", {}, "app BannerCollapsed"},
        AppEventCase{"LogBannerExpandedEvent", {}, "app BannerExpanded"},
        AppEventCase{"LogBannerClickedEvent", {}, "app BannerClicked"},
        AppEventCase{"LogBannerLoadFailedEvent", {}, "app BannerLoadFailed"},
        // Names are sent as given, Chinese placement names included.
        AppEventCase{"LogRewardedSuggestedEvent", Str("复活"), R"(app RewardedSuggested {"RewardedName":"复活"})"}),
    [](const auto& info) { return std::string(info.param.op) + "_" + std::to_string(info.index); });

// ---- the SDK's start-up ----

class SdkStartTest : public ServicesFixture {
protected:
    // The world is launched but the scene is left unloaded, so each test can first arrange a
    // failing start or begin capturing the log.
    void SetUp() override {
        ServicesFixture::SetUp();
        Scene("Loading", std::string("[") + kSingletons + R"(, {"template": "FacebookSdk"}])");
        Launch({"Loading"});
    }
};

TEST_F(SdkStartTest, TheLaunchIsReportedOnceTheSdkHasStarted) {
    // Capturing begins before the load so that a line written while the scene is being set up
    // would also break the expectation of an empty log.
    LogCapture log;
    ASSERT_TRUE(Load("Loading").ok());
    Step();  // the object starts and asks the SDK to start
    EXPECT_FALSE(social.IsInitialized());
    EXPECT_EQ(Events(), Lines{});
    Step();  // the SDK has started: its callback reports the launch
    EXPECT_TRUE(social.IsInitialized());
    EXPECT_EQ(Events(), (Lines{"app AppActivated"}));
    EXPECT_EQ(log.lines(), Lines{});
}

TEST_F(SdkStartTest, AFailedStartWritesItsOneLogLineAndReportsNothing) {
    // This has to precede the load and the first frame, because the object asks the SDK to start
    // in that frame.
    social.SetFailInit(true);
    LogCapture log;
    ASSERT_TRUE(Load("Loading").ok());
    // The successful start takes two frames, one to ask and one for the answer. The third would
    // show a repeated log line or a late event.
    Step(3);
    EXPECT_FALSE(social.IsInitialized());
    EXPECT_EQ(Events(), Lines{});
    EXPECT_EQ(log.lines(), (Lines{"Failed to Initialize the Facebook SDK"}));
}

TEST_F(SdkStartTest, ABootSceneOpenedAgainOnlyReportsTheLaunch) {
    ASSERT_TRUE(Load("Loading").ok());
    Step(2);
    // Reading the events also removes them. Without this call the first launch's AppActivated
    // would still be in the list compared below.
    Events();
    ASSERT_TRUE(Load("Loading").ok());
    // One frame is enough here, against two on a first start: the SDK is already initialised, so
    // the launch is reported without waiting for a callback.
    Step();
    EXPECT_EQ(Events(), (Lines{"app AppActivated"}));
    EXPECT_EQ(social.pendingCallbacks(), 0u) << "not started twice";
}

/// An SDK that covers the game with screens of its own when the test says so.
class CoveringSocial final : public platform::SocialService {
public:
    bool IsInitialized() const override { return started; }
    // Answers at once instead of at a later pump. The started flag is set first so that code run
    // by onInitialized already sees an initialised SDK, and the second callback is kept for the
    // test to call as the SDK would.
    void Init(InitializedCallback onInitialized, HiddenOrShownCallback onHiddenOrShown) override {
        started = true;
        hiddenOrShown = std::move(onHiddenOrShown);
        onInitialized();
    }
    void ActivateApp() override {}
    void LogAppEvent(std::string_view, const platform::AppEventParams&) override {}
    void Pump() override {}
    bool started = false;
    // Called with false when a screen of the SDK covers the game and with true when the game is
    // visible again.
    HiddenOrShownCallback hiddenOrShown;
};

struct CoverCase {
    const char* what;
    float scaleBefore;
};

// Built on WorldFixture so that the subsystem can be given CoveringSocial as its social service,
// with a recorder and analytics owned by this fixture.
class SdkCoverTest : public WorldFixture, public ::testing::WithParamInterface<CoverCase> {
protected:
    platform::EventRecorder recorder;
    platform::LocalAnalytics analytics{recorder};
    CoveringSocial sdk;
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterServicesComponents();
        Scene("Loading", R"([{"name": "FacebookSdk", "components": [{"type": "FacebookSdk"}]}])");
        Open({"Loading"});
        // Added before the scene is loaded, so the services are in place by the time the
        // FacebookSdk component starts and asks for them.
        world->AddSubsystem(std::make_unique<platform::AnalyticsSubsystem>(analytics, sdk));
        ASSERT_TRUE(Load("Loading").ok());
        Step();
        // The first frame must have passed the callback to the SDK. Stopping here keeps the test
        // from calling an empty std::function, which would throw.
        ASSERT_TRUE(sdk.hiddenOrShown);
    }
    void TearDown() override {
        // The recorder, analytics and SDK are members of this class and would be destroyed before
        // the base class's world. Ending the world first means nothing in it can reach a service
        // that is already gone.
        world.reset();
        WorldFixture::TearDown();
    }
};

TEST_P(SdkCoverTest, TheGameStandsStillWhileCoveredAndGetsItsOwnTimeScaleBack) {
    // A reference to the live value, so each expectation below reads what the callbacks have just
    // written.
    float& scale = world->time().timeScale;
    scale = GetParam().scaleBefore;
    sdk.hiddenOrShown(false);
    EXPECT_EQ(scale, 0.0f);
    // The scale is already 0 at this point. Saving it again would lose the original: from 0.3 the
    // sequence must be 0.3, 0, 0, 0.3, and a second save would bring back 0. The single call with
    // true ends the cover, however many came before it.
    sdk.hiddenOrShown(false);  // a second screen over the first
    sdk.hiddenOrShown(true);
    EXPECT_EQ(scale, GetParam().scaleBefore) << GetParam().what;
}

// Starting from 0 shows that uncovering does not set a paused game running at 1, and 0.3 shows
// that the earlier value itself is restored and not a fixed one.
INSTANTIATE_TEST_SUITE_P(Cases, SdkCoverTest,
                         ::testing::Values(CoverCase{"running", 1}, CoverCase{"paused under a pause screen", 0},
                                           CoverCase{"in slow motion", 0.3f}),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace test

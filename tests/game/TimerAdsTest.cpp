// Ad pacing and ad event reporting: the interstitial cool-down on scaled game time, the
// events every ad callback turns into (with the level number where it belongs), the
// once-ever and once-per-launch reports of a paid-out video, and the reward flag that
// waiting screens poll.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "level/ProgressKeys.h"
#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

using platform::AdKind;
using Lines = std::vector<std::string>;

class TimerAdsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        Scene("Level", std::string("[") + kSingletons + "]");
        Launch({"Level"});
        ASSERT_TRUE(Load("Level").ok());
        ASSERT_TRUE(TimerAds::Instance);
        // The level number that appears as the ending :12 in the expected design events.
        Ads().LevelID = 12;
        // Discards whatever the start of the level recorded, so each test compares only the events
        // it causes itself.
        Events();
    }
};

// ---- the cool-down ----

struct CoolDownCase {
    const char* what;
    // Factor from real to game time. The cool-down counts game time, so 0.5 doubles its real
    // length and 0 stops it.
    float timeScale;
    int secondStartFrame;  ///< another StartTimer at this frame (-1: none)
    int lastFrameOn;       ///< StopAds still set after this many frames of 0.25 s real time
    int firstFrameOff;     ///< and clear after this many (-1: never within the run)
};

class CoolDownTest : public TimerAdsTest, public ::testing::WithParamInterface<CoolDownCase> {};

TEST_P(CoolDownTest, InterstitialsStayOffFor25SecondsOfScaledGameTime) {
    const CoolDownCase& c = GetParam();
    // A quarter second has an exact binary form, so the sums have no rounding error and the end of
    // the cool-down falls on an exact frame.
    frameDt = 0.25;
    world->time().timeScale = c.timeScale;
    Ads().StartTimer();
    EXPECT_TRUE(Ads().StopAds);
    // A case that never ends has firstFrameOff at -1 and runs up to lastFrameOn instead, where the
    // flag must still be set. For the paused case that is 400 frames, or 100 s of real time.
    int until = c.firstFrameOff >= 0 ? c.firstFrameOff : c.lastFrameOn;
    for (int frame = 1; frame <= until; ++frame) {
        Step();
        // Called after the frame has run, so a value of 40 means exactly 10 s in. If this start
        // replaced the first one, the flag would stay set until frame 140 instead of clearing at
        // 100.
        if (frame == c.secondStartFrame) Ads().StartTimer();
        if (frame == c.lastFrameOn) {
            EXPECT_TRUE(Ads().StopAds) << "after frame " << frame;
        }
    }
    if (c.firstFrameOff >= 0) {
        EXPECT_FALSE(Ads().StopAds) << "after frame " << c.firstFrameOff;
    }
}

// At normal speed 99 frames make 24.75 s and 100 make 25 s. At half speed each frame adds 0.125 s
// of game time, so the same limit is reached at frame 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoolDownTest,
    ::testing::Values(CoolDownCase{"at normal speed", 1, -1, 99, 100},
                      CoolDownCase{"a second start 10 s in neither restarts nor extends it", 1, 40, 99, 100},
                      CoolDownCase{"in half-speed slow motion it lasts 50 s of real time", 0.5f, -1, 199, 200},
                      CoolDownCase{"while the game is paused it never runs out", 0, -1, 400, -1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(TimerAdsTest, TwoInterstitialClosesWithin25SecondsAllowThemAgain25SecondsAfterTheFirst) {
    frameDt = 0.25;
    // Plays one interstitial from show to close. Finish only ends the video; the callbacks reach
    // TimerAds in the frame after it, which is why the cool-down can be checked as soon as this
    // returns.
    auto watchInterstitial = [&] {
        ads.ShowInterstitial("Next Level");
        Step();
        ads.Finish(true);
        Step();  // the close arrives at the start of this frame
    };
    watchInterstitial();
    EXPECT_TRUE(Ads().StopAds);
    const double firstClose = world->time().time;  // the frame the close arrived in
    // Steps to a time measured from the first close. The small tolerance keeps a rounding error
    // from adding a whole frame, which would turn the check at 24.75 s into one at 25 s.
    auto stepTo = [&](double sinceClose) {
        while (world->time().time < firstClose + sinceClose - 1e-9) Step();
    };
    stepTo(10);
    // This second close falls more than 10 s after the first. A cool-down restarted by it would
    // last beyond 35 s and fail the check at 25 s.
    watchInterstitial();
    stepTo(24.75);
    EXPECT_TRUE(Ads().StopAds);
    stepTo(25);
    EXPECT_FALSE(Ads().StopAds) << "the second close did not extend the cool-down";
}

// ---- reporting operations ----

struct ReportCase {
    // A pointer to a TimerAds method, so one test body covers the rewarded, interstitial and
    // banner operations.
    void (TimerAds::*op)(const std::string&);
    const char* name;
    // Empty when the operation must ignore the name and send nothing at all.
    Lines expected;
};

class ReportTest : public TimerAdsTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, SendsTheDesignEventThenTheAppEvent) {
    const ReportCase& c = GetParam();
    // Rewarded events carry this placement in their design event and as RewardedName. Interstitial
    // and banner events do not contain it, although it is set for them too.
    Ads().AdPlacement = "Revive";
    (Ads().*c.op)(c.name);
    // Comparing the list in order fixes the design event before the app event, as well as the
    // number of events.
    EXPECT_EQ(Events(), c.expected) << c.name;
}

// The app event's parameters hold only the placement. The level number goes into the design event
// alone.
const std::string kRevive = R"({"RewardedName":"Revive"})";

// The last two cases must stay silent: RewardedSuggested is not reported through this operation
// although an app event of that name exists, and InterstitialReady belongs to the interstitial
// operation.
INSTANTIATE_TEST_SUITE_P(
    RewardedWithLevel, ReportTest,
    ::testing::Values(ReportCase{&TimerAds::EventRewardVideo, "RewardedOpened", {"Rewarded:Revive:Opened:12", "app RewardedOpened " + kRevive}},
                      ReportCase{&TimerAds::EventRewardVideo, "RewardedTaken", {"Rewarded:Revive:Taken:12", "app RewardedTaken " + kRevive}},
                      ReportCase{&TimerAds::EventRewardVideo, "RewardedFailed", {"Rewarded:Revive:Failed:12", "app RewardedFailed " + kRevive}},
                      ReportCase{&TimerAds::EventRewardVideo, "RewardedTriggered",
                                 {"Rewarded:Revive:Triggered:12", "app RewardedTriggered " + kRevive}},
                      ReportCase{&TimerAds::EventRewardVideo, "RewardedClosed", {"Rewarded:Revive:Closed:12", "app RewardedClosed " + kRevive}},
                      ReportCase{&TimerAds::EventRewardVideo, "RewardedSuggested", {}},
                      ReportCase{&TimerAds::EventRewardVideo, "InterstitialReady", {}}));

// The lower-case interstitialready sends nothing, so names are matched with regard to case.
// BannerLoaded shows that a name belonging to another operation is ignored here.
INSTANTIATE_TEST_SUITE_P(
    InterstitialWithLevel, ReportTest,
    ::testing::Values(ReportCase{&TimerAds::EventInterstitial, "InterstitialReady", {"Interstitials:Ready:12", "app InterstitialReady"}},
                      ReportCase{&TimerAds::EventInterstitial, "InterstitialLoadFailed",
                                 {"Interstitials:LoadFailed:12", "app InterstitialLoadFailed"}},
                      ReportCase{&TimerAds::EventInterstitial, "InterstitialShowSucceeded",
                                 {"Interstitials:ShowSucceeded:12", "app InterstitialShowSucceeded"}},
                      ReportCase{&TimerAds::EventInterstitial, "InterstitialShowFailed",
                                 {"Interstitials:ShowFailed:12", "app InterstitialShowFailed"}},
                      ReportCase{&TimerAds::EventInterstitial, "InterstitialClosed", {"Interstitials:Closed:12", "app InterstitialClosed"}},
                      ReportCase{&TimerAds::EventInterstitial, "InterstitialClicked", {"Interstitials:Clicked:12", "app InterstitialClicked"}},
                      ReportCase{&TimerAds::EventInterstitial, "interstitialready", {}},
                      ReportCase{&TimerAds::EventInterstitial, "BannerLoaded", {}}));

// Banner design events end after the event's name. LevelID is still 12 while these run, so a level
// number added by mistake would show up.
INSTANTIATE_TEST_SUITE_P(
    BannerWithoutLevel, ReportTest,
    ::testing::Values(ReportCase{&TimerAds::EventBanner, "BannerLoaded", {"Banner:Loaded", "app BannerLoaded"}},
                      ReportCase{&TimerAds::EventBanner, "BannerCollapsed", {"Banner:Collapsed", "app BannerCollapsed"}},
                      ReportCase{&TimerAds::EventBanner, "BannerExpanded", {"Banner:Expanded", "app BannerExpanded"}},
                      ReportCase{&TimerAds::EventBanner, "BannerClicked", {"Banner:Clicked", "app BannerClicked"}},
                      ReportCase{&TimerAds::EventBanner, "BannerLoadFailed", {"Banner:LoadFailed", "app BannerLoadFailed"}},
                      ReportCase{&TimerAds::EventBanner, "", {}}));

// ---- the ad event bridge, driven through the simulator ----

struct BridgeCase {
    const char* what;
    int firstEver, firstSession;  ///< the two keys before the video
    // Takes the base fixture because BridgeTest is declared only after this struct. Cases that
    // need Rewarded or Interstitial cast back to BridgeTest, which holds because that is the
    // fixture these cases run in.
    std::function<void(TimerAdsTest&)> act;
    Lines expected;
    bool rewardFlag;  ///< RewardedVideoAdClosed afterwards
    bool coolDown;    ///< StopAds afterwards
};

// The two helpers are public because the case lambdas call them from outside the class.
class BridgeTest : public TimerAdsTest, public ::testing::WithParamInterface<BridgeCase> {
public:
    // Shows a rewarded video, lets a frame pass, ends it, and runs the frame that delivers the
    // callbacks. The watched argument decides whether it pays out; an abandoned video still closes
    // and starts the cool-down.
    void Rewarded(bool watched) {
        Ads().AdPlacement = "Revive";
        ads.ShowRewardedVideo("Revive");
        Step();
        ads.Finish(watched);
        Step();
    }
    void Interstitial(bool click) {
        Ads().AdPlacement = "Next Level";
        ads.ShowInterstitial("Next Level");
        Step();
        // The click comes before the end of the video, which places Clicked between ShowSucceeded
        // and Closed in the expected events.
        if (click) ads.ClickVideo();
        ads.Finish(true);
        Step();
    }
};

TEST_P(BridgeTest, EachCallbackBecomesItsEventsInOrder) {
    const BridgeCase& c = GetParam();
    // Both keys are written after the scene has loaded and just before the action, so each case
    // sets by itself which first-time reports are still due.
    prefs.SetInt(keys::FirstTakenRewardedEver, c.firstEver);
    prefs.SetInt(keys::FirstTakenRewardedSession, c.firstSession);
    c.act(*this);
    // Some actions, such as starting the service or loading a banner, run no frame of their own.
    // This frame delivers their callbacks before the results are read.
    Step();
    EXPECT_EQ(Events(), c.expected);
    EXPECT_EQ(Ads().RewardedVideoAdClosed, c.rewardFlag);
    // The cool-down is checked apart from the reward flag because an abandoned video sets the
    // first and leaves the second clear.
    EXPECT_EQ(Ads().StopAds, c.coolDown);
}

const std::string kReviveApp = R"({"RewardedName":"Revive"})";

// The keys decide how many events a paid-out video sends: 0 and 0 give six (first ever, first of
// the session, taken), 1 and 0 give four, 1 and 1 give two. The first-time reports come before
// Taken. When the service starts with both kinds loaded, only the interstitial reports Ready.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeTest,
    ::testing::Values(
        BridgeCase{"the first video ever paid out",
                   0, 0, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Rewarded(true); },
                   {"Rewarded:FirstWatched:Revive", "app FirstRewardedEver " + kReviveApp,
                    "Rewarded:FirstWatchedSession:Revive", "app FirstRewardedSession " + kReviveApp,
                    "Rewarded:Revive:Taken:12", "app RewardedTaken " + kReviveApp},
                   true, true},
        BridgeCase{"the first of a later launch",
                   1, 0, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Rewarded(true); },
                   {"Rewarded:FirstWatchedSession:Revive", "app FirstRewardedSession " + kReviveApp,
                    "Rewarded:Revive:Taken:12", "app RewardedTaken " + kReviveApp},
                   true, true},
        BridgeCase{"a later one in the same launch",
                   1, 1, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Rewarded(true); },
                   {"Rewarded:Revive:Taken:12", "app RewardedTaken " + kReviveApp}, true, true},
        BridgeCase{"a video abandoned before its end pays nothing, reports nothing, still cools down",
                   0, 0, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Rewarded(false); }, {}, false, true},
        BridgeCase{"an interstitial watched and the next one loaded",
                   1, 1, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Interstitial(false); },
                   {"Interstitials:ShowSucceeded:12", "app InterstitialShowSucceeded", "Interstitials:Closed:12",
                    "app InterstitialClosed", "Interstitials:Ready:12", "app InterstitialReady"},
                   false, true},
        BridgeCase{"an interstitial clicked",
                   1, 1, [](TimerAdsTest& t) { static_cast<BridgeTest&>(t).Interstitial(true); },
                   {"Interstitials:ShowSucceeded:12", "app InterstitialShowSucceeded", "Interstitials:Clicked:12",
                    "app InterstitialClicked", "Interstitials:Closed:12", "app InterstitialClosed", "Interstitials:Ready:12",
                    "app InterstitialReady"},
                   false, true},
        BridgeCase{"the service starting with both kinds loaded",
                   1, 1, [](TimerAdsTest& t) { t.ads.Init(); }, {"Interstitials:Ready:12", "app InterstitialReady"}, false, false},
        BridgeCase{"nothing to show: the failures report nothing",
                   0, 0,
                   [](TimerAdsTest& t) {
                       // With neither kind available both show requests fail. The case expects no
                       // event, no reward flag and no cool-down, so a failed request must not hold
                       // back later interstitials.
                       t.ads.SetAvailability(AdKind::Rewarded, platform::AdAvailability::None);
                       t.ads.SetAvailability(AdKind::Interstitial, platform::AdAvailability::None);
                       t.ads.ShowRewardedVideo("Revive");
                       t.ads.ShowInterstitial("Next Level");
                   },
                   {}, false, false},
        BridgeCase{"a banner loaded, shown and clicked",
                   1, 1,
                   [](TimerAdsTest& t) {
                       t.ads.LoadBanner();
                       // Displaying the banner adds no event of its own; the expected list goes
                       // straight from Loaded to Clicked.
                       t.ads.DisplayBanner();
                       t.ads.ClickBanner();
                   },
                   {"Banner:Loaded", "app BannerLoaded", "Banner:Clicked", "app BannerClicked"}, false, false},
        BridgeCase{"a banner with no fill",
                   1, 1,
                   [](TimerAdsTest& t) {
                       // The fill is turned off before the load, since it is the load that reports
                       // success or failure.
                       t.ads.SetBannerFill(false);
                       t.ads.LoadBanner();
                   },
                   {"Banner:LoadFailed", "app BannerLoadFailed"}, false, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(TimerAdsTest, TheFirstPaidOutVideoSetsBothKeysAndTheNextReportsOnlyItsTaking) {
    for (int i = 0; i < 2; ++i) {
        // A different placement for each video shows which of them an event belongs to.
        Ads().AdPlacement = i == 0 ? "Revive" : "BonusCurrencyLevel";
        ads.ShowRewardedVideo(Ads().AdPlacement);
        Step();
        ads.Finish(true);
        Step();
        // Clears the reward as a waiting screen would, so the second video begins with the flag
        // unset.
        Ads().RewardedVideoAdClosed = false;
    }
    EXPECT_EQ(prefs.GetInt(keys::FirstTakenRewardedEver), 1);
    EXPECT_EQ(prefs.GetInt(keys::FirstTakenRewardedSession), 1);
    Lines events = Events();
    // Six events from the first video and two from the second. Index 6 is therefore the second
    // video's first event, which must be its Taken report with no first-time report ahead of it.
    // The size is asserted first to keep that index in range.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[6], "Rewarded:BonusCurrencyLevel:Taken:12");
}

// ---- the reward flag, polled as the revive screen does ----

/// A screen waiting for its rewarded video: grants once on the first frame it sees the flag.
class RewardWaiter : public engine::Component {
public:
    // Set by the test when the screen starts waiting, and cleared by the grant, so one wait can
    // earn at most one reward.
    bool Waiting = false;
    int Granted = 0;
    // Uses up the flag in the same step that grants. A second waiter visited later in the frame
    // then finds it clear, which is what limits one video to one grant. The null check covers a
    // world where no TimerAds is alive.
    void Update() override {
        TimerAds* t = TimerAds::Instance.get();
        if (Waiting && t && t->RewardedVideoAdClosed) {
            t->RewardedVideoAdClosed = false;
            Waiting = false;
            ++Granted;
        }
    }
    static void Describe(engine::TypeInfo<RewardWaiter>& t) { t.Field("Waiting", &RewardWaiter::Waiting).Field("Granted", &RewardWaiter::Granted); }
};

class RewardPollTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Registered before the scene is loaded, because the scene names this component by its
        // type string.
        engine::Types().Register<RewardWaiter>("RewardWaiter");
        // Continue stands before Cards in the scene. The last test depends on that order, as the
        // waiter visited first takes the reward.
        Scene("Level", std::string("[") + kSingletons +
                           R"(, {"name": "Continue", "components": [{"type": "RewardWaiter"}]},
                                {"name": "Cards", "components": [{"type": "RewardWaiter"}]}])");
        Launch({"Level"});
        ASSERT_TRUE(Load("Level").ok());
    }
    RewardWaiter& Continue() { return *Get<RewardWaiter>("Continue"); }
    RewardWaiter& Cards() { return *Get<RewardWaiter>("Cards"); }
    // Stops right after the video ends and leaves out the frame that delivers the callbacks, so
    // each test can look at the state before and after the reward arrives.
    void Video(bool watched) {
        TimerAds::Instance->AdPlacement = "Revive";
        ads.ShowRewardedVideo("Revive");
        Step();
        ads.Finish(watched);
    }
};

TEST_F(RewardPollTest, AWatchedVideoIsGrantedOnTheFrameItsRewardArrives) {
    Continue().Waiting = true;
    Video(true);
    EXPECT_EQ(Continue().Granted, 0);
    Step();  // the reward arrives in this frame's first stage; the screen sees it in its step
    EXPECT_EQ(Continue().Granted, 1);
    EXPECT_FALSE(TimerAds::Instance->RewardedVideoAdClosed);
    // Further frames would reveal a second grant if the flag or the waiting state had not been
    // cleared.
    Step(10);
    EXPECT_EQ(Continue().Granted, 1) << "granted once";
}

TEST_F(RewardPollTest, AnAbandonedVideoLeavesTheScreenWaiting) {
    Continue().Waiting = true;
    Video(false);
    // An abandoned video never sets the flag, and this waiter has no other way out, so it is still
    // waiting after ten frames.
    Step(10);
    EXPECT_EQ(Continue().Granted, 0);
    EXPECT_TRUE(Continue().Waiting);
}

TEST_F(RewardPollTest, ARewardNobodyWaitsForStaysUntilTheFirstScreenThatWaits) {
    Video(true);
    // The flag does not expire: it stays set over these frames until a waiter clears it.
    Step(5);
    EXPECT_TRUE(TimerAds::Instance->RewardedVideoAdClosed);
    Continue().Waiting = true;
    Cards().Waiting = true;
    Step();
    // Both screens wait in the same frame. The sum shows that the reward is not paid twice, and
    // the next check shows who got it.
    EXPECT_EQ(Continue().Granted + Cards().Granted, 1) << "one reward, one grant";
    EXPECT_EQ(Continue().Granted, 1) << "the first in visiting order takes it";
    EXPECT_TRUE(Cards().Waiting);
}

}  // namespace
}  // namespace test

// The desktop ads simulator on its own: which callbacks each video brings and in what
// order, the failure paths, flaky availability, the countdown, the banner and taps.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "platform/ads/AdsSimulator.h"

namespace test {
namespace {

using platform::AdAvailability;
using platform::AdCallback;
using platform::AdEvent;
using platform::AdKind;
using platform::AdsSimulator;
using Names = std::vector<std::string>;

// With finishOnCountdown off, a video stays up until Finish or the close button ends it, however
// much time Pump is given. The other fields keep their defaults, and the draw hook test leans on
// that: it expects a label of 5 without setting videoSeconds.
AdsSimulator::Settings DriverMode() {
    AdsSimulator::Settings s;
    s.finishOnCountdown = false;
    return s;
}

// Calls on the simulator only queue callbacks, and Pump hands them to the listener that fills got.
// Tests can therefore check that got is still empty right after a call, and then what the next
// Pump brings.
class AdsSimulatorTest : public ::testing::Test {
protected:
    AdsSimulator ads{DriverMode()};
    // Holds the events since the last clear. After a Pump it still has that pump's events, so a
    // test can look up the placement, error or available flag that the returned names leave out.
    std::vector<AdEvent> got;

    // A listener belongs to one simulator object, so a derived fixture that replaces ads must do
    // so before calling this.
    void SetUp() override { ads.AddListener([this](const AdEvent& e) { got.push_back(e); }); }
    /// One frame's stage 1: the callbacks delivered in it, by name.
    Names Pump(double realSeconds = 1.0 / 60) {
        // Clearing first makes the result this pump's callbacks alone, not those of earlier
        // frames.
        got.clear();
        // The time given here also drives the countdown. Passing 0 delivers what is queued without
        // moving a running video closer to its end.
        ads.Pump(realSeconds);
        Names names;
        for (const AdEvent& e : got) names.push_back(platform::Name(e.type));
        return names;
    }
    // Lets one parameterised test body cover both kinds of video; a kind other than Rewarded goes
    // to the interstitial call.
    void Show(AdKind kind, const std::string& placement) {
        if (kind == AdKind::Rewarded) ads.ShowRewardedVideo(placement);
        else ads.ShowInterstitial(placement);
    }
};

// One row shows a video, ends it watched or not, and names the callbacks due at the pump after
// each of the two calls.
struct VideoCase {
    const char* name;
    AdKind kind;
    bool watched;
    // Compared as whole vectors, so the order counts and an extra or missing callback fails the
    // row.
    Names onShow, onFinish;
};
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside the struct.
// Failures then print the row's name instead of its raw bytes.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because AdsSimulatorTest already derives from
// testing::Test and a second Test base would be ambiguous.
class VideoCallbacks : public AdsSimulatorTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoCallbacks, ArriveAtTheNextPumpInMediationOrder) {
    const VideoCase& c = GetParam();
    Show(c.kind, "Revive");
    EXPECT_TRUE(got.empty()) << "nothing is delivered from inside a call";
    // State changes inside the call while callbacks wait: input is blocked and the show is counted
    // before the first Pump.
    EXPECT_TRUE(ads.BlocksInput());
    EXPECT_EQ(ads.shown(c.kind), 1);
    EXPECT_EQ(Pump(), c.onShow);
    for (const AdEvent& e : got) EXPECT_EQ(e.placement, "Revive");

    // Pump leaves its events in got, so without this clear the two show callbacks would make the
    // emptiness check after Finish fail.
    got.clear();
    ASSERT_TRUE(ads.Finish(c.watched));
    EXPECT_TRUE(got.empty()) << "nothing is delivered from inside a call";
    EXPECT_FALSE(ads.BlocksInput());
    EXPECT_EQ(Pump(), c.onFinish);
    EXPECT_EQ(Pump(), Names{}) << "each callback comes once";
}

// An abandoned rewarded video drops RewardedEnded and RewardedRewarded, leaving two of the four
// closing callbacks. In each row the report on the next video comes last, after the close.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VideoCallbacks,
    ::testing::Values(
        VideoCase{"RewardedWatched", AdKind::Rewarded, true, {"RewardedOpened", "RewardedStarted"},
                  {"RewardedEnded", "RewardedRewarded", "RewardedClosed", "RewardedAvailabilityChanged"}},
        VideoCase{"RewardedAbandonedPaysNothing", AdKind::Rewarded, false, {"RewardedOpened", "RewardedStarted"},
                  {"RewardedClosed", "RewardedAvailabilityChanged"}},
        VideoCase{"Interstitial", AdKind::Interstitial, true, {"InterstitialOpened", "InterstitialShowSucceeded"},
                  {"InterstitialClosed", "InterstitialReady"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsSimulatorTest, TheRewardCarriesThePlacementAndTheReloadSaysAvailable) {
    ads.ShowRewardedVideo("BonusCurrencyLevel");
    Pump();
    ads.Finish(true);
    Pump();
    // The four are Ended, Rewarded, Closed and AvailabilityChanged, so index 1 is the reward and
    // index 3 the reload. The count is asserted because the lines below index into the vector.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].type, AdCallback::RewardedRewarded);
    EXPECT_EQ(got[1].placement, "BonusCurrencyLevel");
    EXPECT_TRUE(got[3].available);
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());
}

// A row fails a show in one of two ways, a kind with no video or a video already up, and expects a
// single callback with its error text.
struct FailCase {
    const char* name;
    AdKind kind;
    bool anotherOnScreen;  ///< false: the kind has no video at all
    std::string callback, error;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// The availability setup, the refused show and the checks are shared by both kinds and both
// reasons.
class ShowFails : public AdsSimulatorTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ShowFails, WithTheFailureCallbackAndNothingOnScreen) {
    const FailCase& c = GetParam();
    if (c.anotherOnScreen) {
        // The video in the way is a rewarded one in both such rows, so the interstitial row also
        // proves that one kind blocks the other.
        ads.ShowRewardedVideo("First");
        // Delivers the first video's opening callbacks now, so that the later Pump returns the
        // failure alone.
        Pump();
    } else {
        // Init has not run, so this change queues no report of its own and the later Pump still
        // returns just the failure.
        ads.SetAvailability(c.kind, AdAvailability::None);
        EXPECT_FALSE(c.kind == AdKind::Rewarded ? ads.IsRewardedVideoAvailable() : ads.IsInterstitialReady());
    }
    // The baseline is 1 when a rewarded show follows the first rewarded video and 0 in the other
    // rows. A refused show must leave it as it was.
    int before = ads.shown(c.kind);
    Show(c.kind, "Second");
    EXPECT_EQ(Pump(), Names{c.callback});
    EXPECT_EQ(got[0].error, c.error);
    EXPECT_EQ(got[0].placement, "Second");
    EXPECT_EQ(ads.shown(c.kind), before);
    // The refused show must neither block input by itself nor release the block of the video
    // already on screen.
    EXPECT_EQ(ads.BlocksInput(), c.anotherOnScreen);
    if (c.anotherOnScreen) {
        EXPECT_EQ(ads.placement(), "First");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowFails,
    ::testing::Values(FailCase{"NoRewarded", AdKind::Rewarded, false, "RewardedShowFailed", "no video available"},
                      FailCase{"NoInterstitial", AdKind::Interstitial, false, "InterstitialShowFailed", "no video available"},
                      FailCase{"RewardedOverAVideo", AdKind::Rewarded, true, "RewardedShowFailed", "another video is on screen"},
                      FailCase{"InterstitialOverAVideo", AdKind::Interstitial, true, "InterstitialShowFailed",
                               "another video is on screen"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsSimulatorTest, NothingIsAvailableWhileAVideoIsOnScreen) {
    ads.ShowInterstitial("Next Level");
    // An interstitial on screen makes both kinds unavailable, not just its own.
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    EXPECT_FALSE(ads.IsInterstitialReady());
    ads.Finish(true);
    // Availability is back as soon as Finish returns, with no Pump in between.
    EXPECT_TRUE(ads.IsInterstitialReady());
}

TEST_F(AdsSimulatorTest, InitAndAvailabilityChangesAreReportedOnce) {
    ads.SetAvailability(AdKind::Interstitial, AdAvailability::None);  // before Init: Init reports it
    EXPECT_EQ(Pump(), Names{});
    ads.Init();
    // The second call must add nothing: the Pump below expects one report per kind.
    ads.Init();
    // The rewarded kind reports through a flag on one callback, while the interstitial has
    // separate names for ready and failed. Being set to None beforehand, it comes out as
    // InterstitialLoadFailed.
    EXPECT_EQ(Pump(), (Names{"RewardedAvailabilityChanged", "InterstitialLoadFailed"}));
    EXPECT_TRUE(got[0].available);

    ads.SetAvailability(AdKind::Rewarded, AdAvailability::None);
    ads.SetAvailability(AdKind::Rewarded, AdAvailability::None);  // no change, no report
    ads.SetAvailability(AdKind::Interstitial, AdAvailability::Ready);
    EXPECT_EQ(Pump(), (Names{"RewardedAvailabilityChanged", "InterstitialReady"}));
    EXPECT_FALSE(got[0].available);
    ads.SetAvailability(AdKind::Interstitial, AdAvailability::None);  // no "unloaded" callback exists
    EXPECT_EQ(Pump(), Names{});
}

TEST_F(AdsSimulatorTest, AClosedInterstitialReportsTheNextLoadFailingWhenThereIsNone) {
    ads.Init();
    ads.ShowInterstitial("Next Level");
    // Withdrawn while the video is still up: the showing one carries on, and the loss appears when
    // its close triggers the next load.
    ads.SetAvailability(AdKind::Interstitial, AdAvailability::None);
    ads.Finish(true);
    Pump();
    // One Pump delivers the opening and closing callbacks together, so only the last is checked.
    // It takes the place that InterstitialReady has when another video is there.
    EXPECT_EQ(got.back().type, AdCallback::InterstitialLoadFailed);
}

// Builds a fresh simulator on each call, so two calls with the same seed start from the same point
// and can be compared answer by answer.
std::vector<bool> Answers(std::uint64_t seed, AdKind kind, int n) {
    AdsSimulator::Settings s;
    s.rewarded = s.interstitial = AdAvailability::Flaky;
    s.seed = seed;
    AdsSimulator ads(s);
    std::vector<bool> out;
    for (int i = 0; i < n; ++i) out.push_back(kind == AdKind::Rewarded ? ads.IsRewardedVideoAvailable() : ads.IsInterstitialReady());
    return out;
}

// Sixty-four answers are compared as a sequence: seed 7 must repeat itself, differ from seed 8,
// and contain both true and false for each kind.
TEST(AdsFlakyTest, ASeedRepeatsItsAnswersAndGivesBoth) {
    for (AdKind kind : {AdKind::Rewarded, AdKind::Interstitial}) {
        auto a = Answers(7, kind, 64);
        EXPECT_EQ(a, Answers(7, kind, 64)) << platform::Name(kind);
        EXPECT_NE(a, Answers(8, kind, 64)) << platform::Name(kind);
        EXPECT_NE(std::count(a.begin(), a.end(), true), 0);
        EXPECT_NE(std::count(a.begin(), a.end(), false), 0);
    }
}

TEST_F(AdsSimulatorTest, AFlakyShowDoesWhatTheLastQueryPromised) {
    ads.SetAvailability(AdKind::Rewarded, AdAvailability::Flaky);
    for (bool want : {false, true, false, true}) {
        // Bounds the search: the 64th unwanted answer in a row fails the test instead of looping
        // forever.
        int guard = 0;
        while (ads.IsRewardedVideoAvailable() != want) ASSERT_LT(++guard, 64) << "the stream never said " << want;
        // The show must follow the answer just given and not draw a new one, or a game that
        // checked first could still be refused.
        ads.ShowRewardedVideo("Revive");
        Names n = Pump();
        ASSERT_FALSE(n.empty());
        EXPECT_EQ(n[0], want ? "RewardedOpened" : "RewardedShowFailed");
        // Ends the video when the show succeeded and does nothing useful when it failed, so the
        // result is ignored. The Pump after it clears leftovers, keeping the next round's first
        // callback its own.
        ads.Finish(false);
        Pump();
    }
}

TEST_F(AdsSimulatorTest, NewLaunchForgetsTheRunButKeepsAvailability) {
    ads.SetAvailability(AdKind::Interstitial, AdAvailability::None);
    ads.LoadBanner();
    ads.DisplayBanner();
    ads.ShowRewardedVideo("Revive");
    // Called before any Pump, so the banner and video callbacks are still queued and the check for
    // zero pending has something to prove.
    ads.NewLaunch(3);
    EXPECT_FALSE(ads.videoOnScreen());
    EXPECT_FALSE(ads.bannerVisible());
    EXPECT_EQ(ads.shown(AdKind::Rewarded), 0);
    EXPECT_EQ(ads.pendingCallbacks(), 0u);
    EXPECT_EQ(ads.listenerCount(), 0u) << "the old launch's listeners are gone with its objects";
    EXPECT_EQ(ads.availability(AdKind::Interstitial), AdAvailability::None);
}

// ---- the countdown and the close button ----

class PlayerAdsTest : public AdsSimulatorTest {
protected:
    void SetUp() override {
        AdsSimulator::Settings s;
        s.videoSeconds = 5;
        // Replaces the driver-mode simulator with one that ends videos by itself. The base SetUp
        // runs afterwards so that its listener lands on this one.
        ads = AdsSimulator(s);
        AdsSimulatorTest::SetUp();
    }
};

TEST_F(PlayerAdsTest, AVideoWatchedToTheEndOfItsCountdownPaysOut) {
    ads.ShowRewardedVideo("Revive");
    // Flushes the opening callbacks without using up any of the 5 seconds.
    Pump(0);
    // Forty-nine steps of 0.1 make 4.9 s, so 0.1 s is left and nothing may have been delivered
    // yet.
    for (int i = 0; i < 49; ++i) EXPECT_EQ(Pump(0.1), Names{}) << "at " << (i + 1) * 0.1 << " s";
    EXPECT_TRUE(ads.videoOnScreen());
    // The label rounds up: 0.1 s left still shows 1.
    EXPECT_EQ(ads.Screen().CountdownLabel(), 1);
    EXPECT_EQ(Pump(0.1), (Names{"RewardedEnded", "RewardedRewarded", "RewardedClosed", "RewardedAvailabilityChanged"}));
    EXPECT_FALSE(ads.videoOnScreen());
}

TEST_F(PlayerAdsTest, TheCountdownShowsWholeSeconds) {
    ads.ShowInterstitial("Next Level");
    std::vector<int> labels;
    for (int i = 0; i < 5; ++i) {
        // Read before the second passes, so the labels belong to 5, 4, 3, 2 and 1 seconds left.
        labels.push_back(ads.Screen().CountdownLabel());
        Pump(1.0);
    }
    EXPECT_EQ(labels, (std::vector<int>{5, 4, 3, 2, 1}));
}

// Each row taps one point a second into a video and states what the tap hit, the callbacks that
// follow and whether the video survives.
struct TapCase {
    const char* name;
    AdKind kind;
    engine::Vec2 at;
    platform::AdsHit hit;
    Names callbacks;
    bool stillOnScreen;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class VideoTaps : public PlayerAdsTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(VideoTaps, CloseOrClickTheVideo) {
    const TapCase& c = GetParam();
    Show(c.kind, "Revive");
    // Delivers the opening callbacks and leaves 4 of the 5 seconds, so a press on close counts as
    // early.
    Pump(1.0);
    EXPECT_EQ(ads.Tap(c.at), c.hit);
    // A zero-length pump keeps the countdown still, so these callbacks can come only from the tap.
    EXPECT_EQ(Pump(0), c.callbacks);
    EXPECT_EQ(ads.videoOnScreen(), c.stillOnScreen);
}

// Works out to (980, 1820), a hundred units in from the corner at (1080, 1920).
const engine::Vec2 kClose{1080 - 100, 1920 - 100};
const engine::Vec2 kMiddle{540, 960};
const engine::Vec2 kBottom{540, 50};  // where the banner is: the video covers it

// Closing a rewarded video early brings no reward callback, while a click on the video is reported
// and leaves it running.
INSTANTIATE_TEST_SUITE_P(
    Taps, VideoTaps,
    ::testing::Values(TapCase{"CloseEarlyAbandons", AdKind::Rewarded, kClose, platform::AdsHit::CloseButton,
                              {"RewardedClosed", "RewardedAvailabilityChanged"}, false},
                      TapCase{"CloseInterstitial", AdKind::Interstitial, kClose, platform::AdsHit::CloseButton,
                              {"InterstitialClosed", "InterstitialReady"}, false},
                      TapCase{"ClickTheVideo", AdKind::Rewarded, kMiddle, platform::AdsHit::Video, {"RewardedClicked"}, true},
                      TapCase{"TheVideoCoversTheBanner", AdKind::Interstitial, kBottom, platform::AdsHit::Video,
                              {"InterstitialClicked"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsSimulatorTest, InDriverModeAVideoStaysUntilFinished) {
    ads.ShowRewardedVideo("Revive");
    for (int i = 0; i < 600; ++i) Pump(0.1);  // a minute
    EXPECT_TRUE(ads.videoOnScreen());
    // The time left stops at 0 and does not go negative, though 60 s have passed.
    EXPECT_EQ(ads.secondsLeft(), 0);
    EXPECT_EQ(ads.Screen().CountdownLabel(), 0);
    ads.PressClose();  // the countdown has run out: the close button now ends it watched
    EXPECT_EQ(Pump(), (Names{"RewardedEnded", "RewardedRewarded", "RewardedClosed", "RewardedAvailabilityChanged"}));
    EXPECT_FALSE(ads.Finish(true)) << "nothing left to finish";
}

// ---- the banner ----

TEST_F(AdsSimulatorTest, TheBannerLoadsShowsAndTakesClicks) {
    ads.DisplayBanner();
    EXPECT_FALSE(ads.bannerVisible()) << "nothing loaded yet";
    ads.LoadBanner();
    // Works straight after LoadBanner: the banner is loaded already, even though BannerLoaded is
    // not delivered until the next Pump.
    ads.DisplayBanner();
    EXPECT_EQ(Pump(), Names{"BannerLoaded"});
    EXPECT_TRUE(ads.bannerVisible());
    // The hit is returned at once, but BannerClicked waits for the Pump like other callbacks.
    EXPECT_EQ(ads.Tap(kBottom), platform::AdsHit::Banner);
    EXPECT_EQ(ads.Tap(kMiddle), platform::AdsHit::Nothing);
    EXPECT_EQ(Pump(), Names{"BannerClicked"});
    ads.HideBanner();
    EXPECT_EQ(ads.Tap(kBottom), platform::AdsHit::Nothing);

    ads.DisplayBanner();
    ads.SetBannerFill(false);
    // Turning fill off takes down a banner that is already showing, without a HideBanner.
    EXPECT_FALSE(ads.bannerVisible());
    ads.LoadBanner();
    EXPECT_EQ(Pump(), Names{"BannerLoadFailed"});
    ads.DisplayBanner();
    EXPECT_FALSE(ads.bannerVisible());
}

TEST_F(AdsSimulatorTest, TheDrawHookSeesWhatIsOnScreen) {
    std::vector<platform::AdsScreen> drawn;
    // Each screen is copied into the vector, so the first entry keeps its state after the
    // interstitial opens.
    ads.SetDrawHook([&](const platform::AdsScreen& s) { drawn.push_back(s); });
    ads.Draw();
    ads.ShowInterstitial("Next Level");
    ads.Draw();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FALSE(drawn[0].videoOnScreen);
    EXPECT_TRUE(drawn[1].videoOnScreen);
    EXPECT_EQ(drawn[1].kind, AdKind::Interstitial);
    EXPECT_EQ(drawn[1].placement, "Next Level");
    EXPECT_EQ(drawn[1].CountdownLabel(), 5);
}

// ---- listeners ----

TEST_F(AdsSimulatorTest, ListenersMayLeaveOrShowAgainFromInsideACallback) {
    std::vector<std::string> second;
    // Declared before the lambda that captures it by reference. The id is filled in when
    // AddListener returns, which is early enough because delivery waits for Pump.
    platform::AdsService::ListenerId self = 0;
    self = ads.AddListener([&](const AdEvent& e) {
        second.push_back(platform::Name(e.type));
        // Removes the listener while the simulator is delivering to it, so delivery has to survive
        // its list changing underneath.
        if (e.type == AdCallback::RewardedStarted) ads.RemoveListener(self);
    });
    ads.AddListener([&](const AdEvent& e) {
        // The interstitial is accepted here because the rewarded video has already left the screen
        // by the time its close is delivered.
        if (e.type == AdCallback::RewardedClosed) ads.ShowInterstitial("NoThanks Revive");
    });
    ads.ShowRewardedVideo("Revive");
    Pump();
    EXPECT_EQ(second, (Names{"RewardedOpened", "RewardedStarted"}));
    ads.Finish(false);
    EXPECT_EQ(Pump(), (Names{"RewardedClosed", "RewardedAvailabilityChanged"})) << "the show from inside waits a frame";
    EXPECT_EQ(second.size(), 2u) << "a removed listener hears nothing more";
    EXPECT_EQ(Pump(), (Names{"InterstitialOpened", "InterstitialShowSucceeded"}));
}

}  // namespace
}  // namespace test

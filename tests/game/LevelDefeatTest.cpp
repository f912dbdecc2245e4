// Being caught: the continue offer when a rewarded video is ready, its 10 s time-out, the
// revive once the video has paid out (and not before), refusing it, a second defeat after a
// revive; and pausing, which a won or lost level refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/LevelFixture.h"

namespace test {
namespace {

using platform::AdAvailability;
using platform::AdKind;

// Plays defeats, revivals and pauses by calling the controller's methods directly, with a fake ad
// service whose videos end only when a test calls Finish. Every test starts from Begin, moves time
// with Advance or Step, and then reads the screens, the controller's flags and the recorded
// events. Reading the events empties the list, so each read covers only what happened since the
// last one.
class DefeatTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        Begin();
    }
    /// A fresh launch into level 4 with play started.
    void Begin() {
        // The launch comes first, then the saved level, then the scene that reads it. The last
        // call throws away the events of starting the level, so a test sees only its own. A test
        // may call Begin again to start over.
        Launch();
        SetKey(keys::ProgressLevel, 4);
        EnterLevel("World 1");
        Game().PlayGame();
        Step();
        Events();
    }
    bool Offer() { return Shown("Canvas/Panel Continue"); }
    bool Failed() { return Shown("Canvas/Level Failed"); }
    // Runs a frame after the change, so the game has had an update with the new availability
    // before the test goes on.
    void Rewarded(AdAvailability a) {
        ads.SetAvailability(AdKind::Rewarded, a);
        Step();
    }
};

TEST_F(DefeatTest, WithoutAVideoTheLevelFailsAfterThreeSeconds) {
    Rewarded(AdAvailability::None);
    // With no video to offer, the failure is reported in the call itself and only the screen
    // waits: still hidden at 2.9 s, up at 3.1 s.
    Game().YouLose();
    EXPECT_TRUE(Has(Events(), "fail Level4")) << "reported at once";
    Advance(2.9);
    EXPECT_FALSE(Failed());
    Advance(0.2);
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(Offer());
    EXPECT_FALSE(Shown("Canvas/Panel Main Menu"));
}

TEST_F(DefeatTest, TheOfferTimesOutAfterTenSeconds) {
    Game().YouLose();
    EXPECT_TRUE(Events().empty()) << "no failure yet: the player may still revive";
    // The offer comes 3 s after the defeat and lasts 10 s, so it ends at 13 s. The checks fall at
    // 3.05, 12.95 and 13.15 s, just either side of those limits.
    Advance(3.05);
    EXPECT_TRUE(Offer());
    auto e = Events();
    EXPECT_TRUE(Has(e, "Rewarded:Revive:Suggested:4"));
    EXPECT_TRUE(Has(e, "app RewardedSuggested {\"RewardedName\":\"Revive\"}"));
    Advance(9.9);
    EXPECT_TRUE(Offer());
    EXPECT_FALSE(Failed());
    Advance(0.2);
    EXPECT_FALSE(Offer());
    EXPECT_TRUE(Failed());
    // The second read holds only events since the offer appeared, so the failure is shown to be
    // reported at the time-out.
    e = Events();
    EXPECT_TRUE(Has(e, "fail Level4"));
    EXPECT_TRUE(Has(e, "app LevelFail {\"LevelID\":4}"));
}

TEST_F(DefeatTest, AFinishedVideoRevivesAndAnAbandonedOneLeavesTheOfferUp) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "abandoned");
        // Gives each pass its own launch, so the abandoned video is not judged in a level that has
        // already been revived.
        Begin();
        Game().YouLose();
        Advance(3.05);
        ASSERT_TRUE(Offer());
        Game().Continue();
        EXPECT_EQ(ads.showing(), std::optional<AdKind>(AdKind::Rewarded));
        EXPECT_EQ(TimerAds::Instance->AdPlacement, "Revive");
        EXPECT_TRUE(Has(Events(), "Clicked:Revive"));
        Advance(1);
        EXPECT_TRUE(Game().Lose) << "nothing before the video has paid out";
        // Continue only opens the video. The result arrives with Finish, and two frames are
        // allowed for the controller to act on it.
        ads.Finish(watched);
        Step(2);
        EXPECT_EQ(Game().Lose, !watched);
        EXPECT_EQ(Offer(), !watched);
        // Only the watched pass restricts IsRevived, which must be false again once the revival is
        // done.
        EXPECT_FALSE(Game().IsRevived && watched);
        // By now about 4 s have passed since the defeat, so 12 more go well past the 13 s at which
        // the offer would have ended.
        Advance(12);  // the time-out was cancelled by Continue
        EXPECT_FALSE(Failed());
        EXPECT_EQ(Offer(), !watched);
    }
}

TEST_F(DefeatTest, AnEarlierUnclaimedRewardDoesNotReviveBeforeThisVideoPlays) {
    Game().YouLose();
    Advance(3.05);
    // Set before Continue, this looks just like a finished video. The defeat must outlast the next
    // three frames and end only with the Finish of the video Continue opened.
    TimerAds::Instance->RewardedVideoAdClosed = true;  // paid out earlier, nobody claimed it
    Game().Continue();
    Step(3);
    EXPECT_TRUE(Game().Lose);
    EXPECT_TRUE(Offer());
    ads.Finish(true);
    Step(2);
    EXPECT_FALSE(Game().Lose);
}

TEST_F(DefeatTest, ContinueWithNoVideoReadyDoesNothingAndTheTimeOutRuns) {
    Game().YouLose();
    Advance(3.05);
    Rewarded(AdAvailability::None);
    // The refusal must leave the time-out alone, unlike a Continue that opens a video: 3.05 s plus
    // 10 s passes the 13 s limit and the level fails.
    Game().Continue();
    EXPECT_FALSE(ads.videoOnScreen());
    EXPECT_FALSE(Game().IsRevived);
    Advance(10);
    EXPECT_TRUE(Failed());
}

TEST_F(DefeatTest, ASecondDefeatAfterARevivalIsOfferedAgainWithoutATimeOut) {
    Game().YouLose();
    Advance(3.05);
    Game().Continue();
    ads.Finish(true);
    Step(2);
    ASSERT_FALSE(Game().Lose);
    Game().YouLose();
    Advance(3.05);
    EXPECT_TRUE(Offer());
    // Twice the 10 s that would have ended a first offer, so a time-out still running here would
    // show.
    Advance(20);
    EXPECT_TRUE(Offer()) << "the offer waits for the player";
    EXPECT_FALSE(Failed());
    Game().NoThanks();
    EXPECT_FALSE(Offer());
    EXPECT_TRUE(Failed());
}

TEST_F(DefeatTest, NoThanksFailsAtOnceAfterAnInterstitial) {
    Game().YouLose();
    Advance(3.05);
    Events();
    Game().NoThanks();
    // The interstitial and the failed screen come in the same call: the screen does not wait for
    // the advertisement to finish.
    EXPECT_EQ(ads.showing(), std::optional<AdKind>(AdKind::Interstitial));
    EXPECT_EQ(ads.placement(), "NoThanks Revive");
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(Offer());
    auto e = Events();
    EXPECT_TRUE(Has(e, "fail Level4"));
    EXPECT_TRUE(Has(e, "Clicked:No Thanks Revive"));
    ads.Finish(true);
    Advance(11);
    // e was read before the 11 s wait, so it proves one report at the refusal; the fresh read
    // below covers the wait, when the old time-out would have fired.
    EXPECT_EQ(std::count(e.begin(), e.end(), "fail Level4"), 1);
    EXPECT_FALSE(Has(Events(), "fail Level4")) << "the time-out was cancelled";
    Game().Restart();
    Step(2);
    EXPECT_EQ(world->activeScene(), "World 1");
    EXPECT_FALSE(Game().Lose);
    // A restart reloads the level without moving progress on.
    EXPECT_EQ(Key(keys::ProgressLevel), 4);
}

TEST_F(DefeatTest, ASecondReportOrACatchAfterTheEscapeChangesNothing) {
    Game().YouLose();
    Game().YouLose();
    Advance(3.05);
    // 13.15 s in all, past the end of the offer, so a second time-out started by the repeated call
    // would have reported by now.
    Advance(10.1);
    auto first = Events();
    EXPECT_EQ(std::count(first.begin(), first.end(), "fail Level4"), 1) << "one defeat, one failure";
    Begin();
    Game().YouWin();
    Game().YouLose();
    EXPECT_FALSE(Game().Lose);
    // Longer than the 3 s a defeat takes to show its screen, so a catch that had slipped through
    // would be visible.
    Advance(4);
    EXPECT_TRUE(Shown("Canvas/Level Complete"));
    EXPECT_FALSE(Offer());
    EXPECT_FALSE(Failed());
    for (const std::string& e : Events()) EXPECT_EQ(e.find("fail"), std::string::npos) << e;
}

// The state picks the call made before Pause; paused is both the expected panel and the choice of
// whether the resume steps run.
struct PauseCase {
    const char* what;
    int state;  ///< 0 playing, 1 won, 2 caught
    bool paused;
};

class PauseTest : public DefeatTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, PauseIsRefusedOnceTheLevelIsWonOrLost) {
    const PauseCase& c = GetParam();
    if (c.state == 1) Game().YouWin();
    if (c.state == 2) Game().YouLose();
    Game().Pause();
    EXPECT_EQ(Shown("Canvas/Panel Pause"), c.paused);
    EXPECT_EQ(world->time().timeScale, c.paused ? 0.0f : 1.0f);
    EXPECT_EQ(Shown("Canvas/Hud/Button Shop"), !c.paused);
    if (!c.paused) return;
    const int duration = Game().LevelDuration;
    // Frames go on while the time scale is 0, so an unchanged duration shows that it follows game
    // time.
    Advance(3);
    EXPECT_EQ(Game().LevelDuration, duration) << "no play time passes while paused";
    Game().Play();
    EXPECT_FALSE(Shown("Canvas/Panel Pause"));
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_FALSE(Shown("Canvas/Hud/Button Shop")) << "the shop button stays hidden after a pause";
    auto e = Events();
    // The space after the colon belongs to this event's name; the resume event has none, and Has
    // needs the exact text.
    EXPECT_TRUE(Has(e, "Clicked: Pause"));
    EXPECT_TRUE(Has(e, "Clicked:Play_AfterPause"));
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(States, PauseTest, ::testing::Values(
    PauseCase{"playing", 0, true}, PauseCase{"won", 1, false}, PauseCase{"caught", 2, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DefeatTest, LevelDurationCountsPlaySecondsUntilTheVictory) {
    Advance(4.0);
    const int before = Game().LevelDuration;
    // The count is in whole seconds and Begin has already run a frame of play, so 4 s may read as
    // 4 or 5.
    EXPECT_GE(before, 4);
    EXPECT_LE(before, 5);
    Game().YouWin();
    Advance(3);
    EXPECT_EQ(Game().LevelDuration, before);
}

TEST_F(DefeatTest, SirensRunUntilVictoryWhenNoOfficerIsInTheScene) {
    // The layouts place officers: take them and the controller's list of them away, or the
    // first one not chasing stops the sirens.
    for (engine::GameObject* officer : world->FindAllWithTag("Police")) world->Destroy(officer);
    Game().AllPolice.clear();
    Step();
    Game().EnabledSiren();
    EXPECT_TRUE(Shown("Canvas/Police Siren Lights"));
    Advance(2);
    EXPECT_TRUE(Game().ShowSiren);
    // No frame is run after the victory: the lights and the flag must go off within the call
    // itself.
    Game().YouWin();
    EXPECT_FALSE(Shown("Canvas/Police Siren Lights"));
    EXPECT_FALSE(Game().ShowSiren);
}

}  // namespace
}  // namespace test

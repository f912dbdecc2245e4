// Caught by the officers of a level: the player walks into their field of view, they run him
// down, and the level is lost once however many officers reach him; with a rewarded video
// ready the continue offer follows, and a video watched to the end revives him: he plays
// on, protected for 2 s, and the officers go back to their patrol.
#include "tests/game/ScenarioFixture.h"

namespace test {
namespace {

class GuardScenario : public ScenarioFixture {
public:
    std::string player, west, east;

    /// Walks the player up the yard into the officers' sight, lets go of the stick and waits
    /// until one of them has caught him (at most 6 s).
    void WalkIntoTheOfficers(const char* rewarded) {
        Cmd("ads", {{"rewarded", rewarded}});
        Cmd("prefs.set", {{"key", "ProgressLevel"}, {"int", 1}});
        Load("Scenario Guard");
        player = Player();
        west = ByName("Officer West");
        east = ByName("Officer East");
        Events();
        Joystick(0, 1);
        for (int i = 0; i < 60 && !Flag(west, "Police", "Chase") && !Flag(east, "Police", "Chase"); ++i) Step();
        Release();
        for (int i = 0; i < 360 && !Flag(player, "Character", "Wasted"); ++i) Step();
    }
};

struct OfferCase {
    const char* name;
    const char* rewarded;  ///< the ads service's rewarded video: "ready" or "none"
    bool offer;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }


class CaughtOnce : public GuardScenario, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(CaughtOnce, TheLevelIsLostOnceAndOffersTheReviveOnlyWithAVideo) {
    const OfferCase& c = GetParam();
    WalkIntoTheOfficers(c.rewarded);
    ASSERT_TRUE(Flag(player, "Character", "Wasted")) << "an officer reached the player";
    EXPECT_TRUE(Game("Lose"));
    const bool westCaught = Flag(west, "Police", "StopSearch"), eastCaught = Flag(east, "Police", "StopSearch");
    EXPECT_TRUE(westCaught || eastCaught);
    const V3 at = Position(player);
    Joystick(1, 0);
    Advance(0.5);
    Release();
    EXPECT_LT(Flat(Position(player), at), 1e-3) << "a caught player does not move";
    Advance(3.1);  // both officers have reached him by now
    EXPECT_EQ(Active("Canvas/Panel Continue"), c.offer);
    EXPECT_EQ(Active("Canvas/Level Failed"), !c.offer);
    const std::vector<std::string> events = Events();
    EXPECT_EQ(Count(events, "fail Level1"), c.offer ? 0 : 1);
    EXPECT_EQ(Count(events, "Rewarded:Revive:Suggested:1"), c.offer ? 1 : 0);
    EXPECT_EQ(Count(events, "app LevelFail {\"LevelID\":1}") + CountPrefix(events, "app RewardedSuggested"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ads, CaughtOnce,
                         ::testing::Values(OfferCase{"VideoReady", "ready", true}, OfferCase{"NoVideo", "none", false}),
                         [](const auto& i) { return std::string(i.param.name); });

struct ReviveCase {
    const char* name;
    bool reward;  ///< the video was watched to the end
};
void PrintTo(const ReviveCase& c, std::ostream* os) { *os << c.name; }


class Revive : public GuardScenario, public ::testing::WithParamInterface<ReviveCase> {};

TEST_P(Revive, AVideoWatchedToTheEndPutsThePlayerBackAndTheOfficersOnPatrol) {
    const ReviveCase& c = GetParam();
    WalkIntoTheOfficers("ready");
    ASSERT_TRUE(Game("Lose"));
    Advance(3.1);
    Cmd("click", {{"path", "Canvas/Panel Continue/Card/Button Continue"}});
    EXPECT_EQ(Cmd("ads.state")["showing"], "rewarded");
    Cmd("ads.finish", {{"reward", c.reward}});
    Step(2);
    EXPECT_EQ(Game("Lose"), !c.reward);
    EXPECT_EQ(Flag(player, "Character", "Wasted"), !c.reward);
    EXPECT_EQ(Active("Canvas/Panel Continue"), !c.reward) << "an abandoned video leaves the offer up";
    EXPECT_FALSE(Cmd("ads.state")["showing"].is_string());
    if (!c.reward) return;
    for (const std::string& officer : {west, east}) {
        EXPECT_FALSE(Flag(officer, "Police", "Chase")) << officer;
        EXPECT_FALSE(Flag(officer, "Police", "StopSearch")) << officer << " is back on patrol";
    }
    EXPECT_TRUE(Flag(player, "Character", "InvisibleFromPolice")) << "protected for 2 s";
    // He plays on: the stick runs him away down the yard past the officers' reach.
    const V3 at = Position(player);
    Joystick(-0.7, -0.7);
    Advance(1);
    Release();
    EXPECT_GT(Flat(Position(player), at), 6);
    Advance(1.5);
    EXPECT_FALSE(Flag(player, "Character", "InvisibleFromPolice")) << "seen again after 2 s";
    EXPECT_FALSE(Flag(player, "Character", "Wasted"));
    EXPECT_FALSE(Game("Lose"));
    for (const std::string& officer : {west, east}) {
        EXPECT_FALSE(Flag(officer, "Police", "StopSearch")) << officer;
        EXPECT_TRUE(Flag(officer, "NavMeshAgent", "enabled")) << officer;
    }
}

INSTANTIATE_TEST_SUITE_P(Videos, Revive, ::testing::Values(ReviveCase{"WatchedToTheEnd", true}, ReviveCase{"Abandoned", false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace test

// Analytics timing: the launch event's minutes since the last quit on the real calendar,
// the session and play-time clocks on scaled game time, and the quit record written on a
// clean quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/ProgressKeys.h"
#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

using engine::LocalDateTime;
using Lines = std::vector<std::string>;

class GAEventTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        Scene("Level", std::string("[") + kSingletons + "]");
        Launch({"Level"});
        ASSERT_TRUE(Load("Level").ok());
        ASSERT_TRUE(GAEvent::Instance);
        Events();
    }
    void StoreQuit(int y, int mo, int d, int h, int mi) {
        prefs.SetInt(keys::GAYear, y);
        prefs.SetInt(keys::GAMonth, mo);
        prefs.SetInt(keys::GADay, d);
        prefs.SetInt(keys::GAHour, h);
        prefs.SetInt(keys::GAMinute, mi);
    }
};

// ---- the launch event ----

struct LaunchCase {
    const char* what;
    int y, mo, d, h, mi;  ///< the stored quit time (all 0: never quit)
    LocalDateTime now;
    long long minutes;
};

class LaunchEventTest : public GAEventTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchEventTest, CarriesTheTrueMinutesSinceTheLastQuit) {
    const LaunchCase& c = GetParam();
    StoreQuit(c.y, c.mo, c.d, c.h, c.mi);
    prefs.SetInt(keys::SessionNumber, 7);
    world->deviceClock().Set(c.now);
    GA().GetDateTime();
    EXPECT_EQ(Events(), (Lines{"Session:7:Started=" + std::to_string(c.minutes)})) << c.what;
}

// Minutes from 1 January of year 0 to 1970 (719528 days), so the first launch's value is
// checked against the C library's calendar rather than our own.
constexpr long long kMinutesTo1970 = 719528LL * 1440;

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchEventTest,
    ::testing::Values(
        LaunchCase{"within the same minute", 2026, 3, 14, 9, 26, {2026, 3, 14, 9, 26, 59}, 0},
        LaunchCase{"a minute across a month end", 2026, 1, 31, 23, 59, {2026, 2, 1, 0, 0, 0}, 1},
        LaunchCase{"a minute across a leap day", 2024, 2, 29, 23, 59, {2024, 3, 1, 0, 0, 0}, 1},
        LaunchCase{"a minute across a year end", 2026, 12, 31, 23, 59, {2027, 1, 1, 0, 0, 0}, 1},
        LaunchCase{"a 31-day month", 2026, 3, 1, 12, 0, {2026, 4, 1, 12, 0, 0}, 31 * 1440},
        LaunchCase{"February of a common year", 2026, 2, 1, 0, 0, {2026, 3, 1, 0, 0, 0}, 28 * 1440},
        LaunchCase{"the clock set back an hour", 2026, 12, 23, 10, 0, {2026, 12, 23, 9, 0, 0}, 0},
        LaunchCase{"the clock set back a year", 2027, 1, 1, 0, 0, {2026, 12, 31, 23, 59, 0}, 0},
        LaunchCase{"the very first launch counts from year 0", 0, 0, 0, 0, 0, {1970, 1, 2, 0, 1, 0}, kMinutesTo1970 + 1441},
        LaunchCase{"a damaged stored date counts from year 0", 2026, 13, 40, 0, 0, {1970, 1, 1, 0, 0, 0}, kMinutesTo1970}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(GAEventTest, AQuitAndRelaunchWithinTheSameMinuteSendsZero) {
    world->deviceClock().Set({2026, 1, 31, 23, 59, 5});
    GA().SaveDateTime();
    world->deviceClock().Set({2026, 1, 31, 23, 59, 55});
    GA().GetDateTime();
    EXPECT_EQ(Events(), (Lines{"Session:0:Started=0"}));
}

// ---- the play-time clocks ----

TEST_F(GAEventTest, SessionLengthCountsScaledGameSecondsAndStandsStillWhilePaused) {
    frameDt = 0.1;
    Step(25);  // 2.5 s: counted in the first frame, then at 1 and 2
    EXPECT_EQ(GA().SessionLength, 3);
    world->time().timeScale = 0;
    Step(1000);
    EXPECT_EQ(GA().SessionLength, 3) << "a paused game adds nothing";
    world->time().timeScale = 0.5f;
    Step(40);  // 4 s of real time, 2 s of game time
    EXPECT_EQ(GA().SessionLength, 5) << "slow motion counts slower";
    EXPECT_EQ(GA().GamePlayTime, 0) << "play time waits for the first level";
}

TEST_F(GAEventTest, TenMinutesOfUnevenFramesCountTenMinutes) {
    // 37 ms frames (27 a second), longer than a fixed step and out of step with the
    // second, so most seconds are noticed a step or so late.
    frameDt = 0.037;
    while (world->time().fixedTime < 600 - 1e-6) Step();
    // The first frame counts the second that begins, then each whole second: 601 readings
    // at the start of the 600th. A clock re-anchored on the frame that noticed each second
    // would have lost several seconds by now.
    EXPECT_GE(GA().SessionLength, 600);
    EXPECT_LE(GA().SessionLength, 601);
}

TEST_F(GAEventTest, GamePlayTimeCountsFromTheFirstLevelAndReachesTheLevelEvents) {
    frameDt = 0.1;
    Step(35);
    GA().StartGamePlayTime = true;
    Step(50);  // 5 more seconds
    EXPECT_EQ(GA().GamePlayTime, 5);
    EXPECT_EQ(GA().SessionLength, 9);
    prefs.SetInt(keys::ProgressLevel, 4);
    GA().LevelReached();
    GA().LevelDuration(37);
    EXPECT_EQ(Events(), (Lines{"Levels:Reached:4=5", "Levels:Duration:4=37"}));
}

// ---- the quit ----

TEST_F(GAEventTest, ACleanQuitStoresTheQuitTimeThenSendsTheSessionLength) {
    prefs.SetInt(keys::SessionNumber, 3);
    frameDt = 0.1;
    Step(95);  // 9.5 s: counted at 0, 1, ... 9
    world->deviceClock().Set({2026, 2, 28, 21, 45, 30});
    world->Quit();
    EXPECT_EQ(prefs.GetInt(keys::GAYear), 2026);
    EXPECT_EQ(prefs.GetInt(keys::GAMonth), 2);
    EXPECT_EQ(prefs.GetInt(keys::GADay), 28);
    EXPECT_EQ(prefs.GetInt(keys::GAHour), 21);
    EXPECT_EQ(prefs.GetInt(keys::GAMinute), 45);
    EXPECT_EQ(Events(), (Lines{"Session:3Played=10"}));
    world->Quit();
    EXPECT_EQ(Events(), Lines{}) << "one quit, one event";
}

}  // namespace
}  // namespace test

// The coin counter that rolls toward the balance at 500 coins a second, and the burst of ten
// coins that fly one after another onto the coin icon, on the level's real screen layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "level/CoinCounter.h"
#include "platform/haptics/Haptics.h"
#include "tests/game/LevelFixture.h"

namespace test {
namespace {

class CoinCounterTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        SetKey(keys::Vibrate, 1);
        SetKey(keys::Money, 250);
        EnterLevel("World 1");
        platform::CurrentHaptics().TakeRecorded();
    }
    std::string Label() { return TextAt("Canvas/Hud/Coins/Coin Count"); }
    /// Frames until the counter stops rolling; every label on the way is recorded.
    int RollToEnd(std::vector<int>& shown, int limit = 1000) {
        int frames = 0;
        while (Game().CountMoney && frames < limit) {
            Step();
            ++frames;
            shown.push_back(std::stoi(Label()));
        }
        return frames;
    }
    int CoinsOnScreen() {
        int n = 0;
        world->ForEachObject(false, [&](engine::GameObject& o) { n += o.name == "FX Money" && !o.destroying(); });
        return n;
    }
};

TEST_F(CoinCounterTest, TheLevelStartsShowingTheBalanceWithoutRolling) {
    EXPECT_EQ(Label(), "250");
    EXPECT_FALSE(Game().CountMoney);
    EXPECT_EQ(TextAt("Canvas/Hud/Level Label"), "关卡 1");
}

struct Roll {
    const char* what;
    int from, to;
    double fps;
    int minFrames, maxFrames;
};

class CoinRollTest : public CoinCounterTest, public ::testing::WithParamInterface<Roll> {};

TEST_P(CoinRollTest, RollsAtFiveHundredCoinsASecondInWholeNumbersWithoutOvershoot) {
    const Roll& c = GetParam();
    frameDt = 1.0 / c.fps;
    SetKey(keys::Money, c.from);
    Game().ManageMoney(false);
    SetKey(keys::Money, c.to);
    Game().CountMoney = true;
    std::vector<int> shown;
    int frames = RollToEnd(shown);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.to);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        if (c.to > c.from) {
            EXPECT_GE(shown[i], shown[i - 1]);
        } else {
            EXPECT_LE(shown[i], shown[i - 1]);
        }
        EXPECT_LE(std::abs(shown[i] - shown[i - 1]), int(std::ceil(500 / c.fps)));
    }
    EXPECT_EQ(Game().CurrentMoney, float(c.to));
}

INSTANTIATE_TEST_SUITE_P(Rolls, CoinRollTest, ::testing::Values(
    // 500/60 coins a frame, whole coins shown: 8 a frame, so about 2 s for 1000.
    Roll{"thousandUp60", 0, 1000, 60, 120, 126},
    // Down, the truncation rounds the other way: 9 a frame.
    Roll{"purchaseDown60", 1000, 0, 60, 110, 113},
    Roll{"thousandUp30", 0, 1000, 30, 60, 64},
    Roll{"oneCoin", 41, 42, 60, 1, 1},
    Roll{"justUnderAFrame", 100, 108, 60, 1, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CoinCounterTest, APickupWhileRollingOnlyMovesTheTarget) {
    SetKey(keys::Money, 750);
    Game().CountMoney = true;
    Step(30);
    const int midway = std::stoi(Label());
    EXPECT_GT(midway, 250);
    EXPECT_LT(midway, 750);
    SetKey(keys::Money, 751);  // one more coin picked up
    Game().CountMoney = true;
    Step();
    EXPECT_GE(std::stoi(Label()), midway) << "the roll goes on from where it was";
    std::vector<int> shown;
    RollToEnd(shown);
    EXPECT_EQ(shown.back(), 751);
}

TEST_F(CoinCounterTest, ABurstReleasesTenCoinsInTurnThatLandOnTheIcon) {
    SetKey(keys::Money, 750);
    Game().ManageFX_Money();
    EXPECT_EQ(CoinsOnScreen(), 10);
    EXPECT_TRUE(Game().CountMoney) << "the counter rolls while the coins are still scattered";
    auto haptics = platform::CurrentHaptics().TakeRecorded();
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0], platform::HapticKind::Medium);
    // Scattered within 120 × 90 units of the burst point.
    engine::Vec3 centre = At("Canvas/Hud/Point Coins")->transform().position();
    for (const engine::ObjectRef& c : Game().ListFX_Money) {
        engine::Vec3 p = c->transform().position();
        EXPECT_LE(std::abs(p.x - centre.x), 120.01f);
        EXPECT_LE(std::abs(p.y - centre.y), 90.01f);
        EXPECT_NE(c->transform().parent(), &At("Canvas/Hud/Point Coins")->transform()) << "moved under the point's parent";
    }
    // Released at 0.5 s, then one every 0.05 s: the tenth leaves at 0.95 s.
    frameDt = 0.01;
    std::vector<double> releases;
    double t = 0;
    int released = 0;
    while (t < 3 && (Game().LengthFX_Money > 0 || releases.size() < 10)) {
        Step();
        t += frameDt;
        if (Game().LengthFX_Money > released) releases.push_back(t);
        released = Game().LengthFX_Money;
    }
    ASSERT_EQ(releases.size(), 10u);
    EXPECT_NEAR(releases[0], 0.5, 0.021);
    // Each 0.05 s wait ends on a frame boundary, so the later coins may each lose up to a frame.
    EXPECT_GE(releases[9], 0.95 - 1e-9);
    EXPECT_LE(releases[9], 0.95 + 10 * frameDt + 1e-9);
    for (std::size_t i = 1; i < releases.size(); ++i) EXPECT_GE(releases[i] - releases[i - 1], 0.05 - 1e-9) << i;
    Advance(1);
    EXPECT_EQ(Game().LengthFX_Money, 0);
    EXPECT_TRUE(Game().ListFX_Money.empty());
    EXPECT_FALSE(Game().CountFX_Money);
    EXPECT_EQ(CoinsOnScreen(), 0);
    haptics = platform::CurrentHaptics().TakeRecorded();
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0], platform::HapticKind::Light);
    EXPECT_EQ(Label(), "750");
}

TEST_F(CoinCounterTest, CancellingTheControllersSequencesStopsFurtherReleases) {
    Game().ManageFX_Money();
    Advance(0.62);  // three coins are out
    const int out = Game().LengthFX_Money;
    ASSERT_GE(out, 2);
    Game().StopAllSequences();
    Advance(2);
    EXPECT_EQ(Game().LengthFX_Money, 0) << "the last released coin landed and ended the burst";
    // Coins never released stay where they were; so does a released one still in flight when
    // the most recently released one landed first.
    EXPECT_GE(CoinsOnScreen(), 10 - out);
    EXPECT_LT(CoinsOnScreen(), 10);
}

TEST_F(CoinCounterTest, NoHapticsWhileVibrationIsOff) {
    SetKey(keys::Vibrate, 0);
    Game().ManageFX_Money();
    Advance(2);
    EXPECT_TRUE(platform::CurrentHaptics().TakeRecorded().empty());
    SetKey(keys::Vibrate, 1);
    for (const char* kind : {"Light", "Medium", "Heavy", "Vibrate", "light", "Strong"}) Game().Haptic(kind);
    EXPECT_EQ(platform::CurrentHaptics().TakeRecorded(),
              (std::vector<platform::HapticKind>{platform::HapticKind::Light, platform::HapticKind::Medium,
                                                  platform::HapticKind::Heavy, platform::HapticKind::Vibrate}));
}

}  // namespace
}  // namespace test

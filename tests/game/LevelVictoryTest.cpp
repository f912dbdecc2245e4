// Winning levels: the progress keys every victory advances (layout, world and its wrap, the
// per-level table index, the equipment, boss-fight, bonus-shop and review counters), the
// victory sequence's screens, and moving on to the next world scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "tests/game/LevelFixture.h"

#include "engine/ui/Button.h"

namespace test {
namespace {

class VictoryTest : public LevelFixture {
protected:
    /// Wins the level now on screen and waits out the 2 s before its screens.
    void Win() {
        Game().YouWin();
        Advance(2.05);
    }
    /// Wins, presses "next level" and runs the first frame of the next scene.
    void WinAndGoOn() {
        Win();
        Game().NextLevel();
        Step(2);  // the change at the end of the first frame, the new scene's start in the second
    }
    std::string Scene() const { return world->activeScene(); }
};

struct WorldStep {
    int world, level, tableIndex;                     ///< before the win
    int worldAfter, levelAfter, tableIndexAfter;
};

class LayoutAdvanceTest : public VictoryTest, public ::testing::WithParamInterface<WorldStep> {};

TEST_P(LayoutAdvanceTest, VictoryAdvancesTheLayoutAndTheWorldWrapsFromSevenToTwo) {
    const WorldStep& c = GetParam();
    SetKey(keys::World, c.world);
    SetKey(keys::Level, c.level);
    SetKey(keys::LengthDataPolice, c.tableIndex);
    EnterLevel("World " + std::to_string(c.world));
    ASSERT_TRUE(Shown("Manage Level/Layout " + std::to_string(c.level + 1)));
    for (int i = 0; i < 6; ++i) {
        if (i == c.level) continue;
        EXPECT_FALSE(Shown("Manage Level/Layout " + std::to_string(i + 1))) << i;
    }
    WinAndGoOn();
    EXPECT_EQ(Key(keys::World), c.worldAfter);
    EXPECT_EQ(Key(keys::Level), c.levelAfter);
    EXPECT_EQ(Key(keys::LengthDataPolice), c.tableIndexAfter);
    EXPECT_EQ(Scene(), "World " + std::to_string(c.worldAfter));
    EXPECT_TRUE(Shown("Manage Level/Layout " + std::to_string(c.levelAfter + 1)));
}

INSTANTIATE_TEST_SUITE_P(Worlds, LayoutAdvanceTest, ::testing::Values(
    WorldStep{1, 0, 0, 1, 1, 1},
    WorldStep{1, 4, 4, 1, 5, 5},
    WorldStep{1, 5, 5, 2, 0, 6},
    WorldStep{6, 5, 35, 7, 0, 36},
    WorldStep{7, 4, 40, 7, 5, 41},
    WorldStep{7, 5, 41, 2, 0, 0},    // after world 7 comes world 2, and the tables restart
    WorldStep{2, 5, 11, 3, 0, 12}));  // the second pass goes on as the first

TEST_F(VictoryTest, TheWrapRestartsTheReviewCountUnlessTheReviewWasGiven) {
    for (int closed : {0, 1}) {
        SetKey(keys::World, 7);
        SetKey(keys::Level, 5);
        SetKey(keys::ShowReview, 30);
        SetKey(keys::CloseReview, closed);
        EnterLevel("World 7");
        Win();
        EXPECT_EQ(Key(keys::ShowReview), closed ? 30 : 1) << "CloseReview " << closed;
    }
}

TEST_F(VictoryTest, EveryVictoryCountsInTheOrderOfTheLevelFlow) {
    SetKey(keys::ProgressLevel, 3);
    SetKey(keys::New, 4);
    SetKey(keys::ButtonCoins, 5);
    SetKey(keys::LevelReached, 1);
    SetKey(keys::ChooseEquipmentClosed, 1);
    EnterLevel("World 1");
    Events();
    Game().YouWin();
    EXPECT_EQ(Key(keys::ProgressLevel), 4);
    EXPECT_EQ(Key(keys::New), 5);
    EXPECT_EQ(Key(keys::ButtonCoins), 0);
    EXPECT_EQ(Key(keys::BonusShop), 1);
    EXPECT_EQ(Key(keys::BossFight), 1);
    EXPECT_EQ(Key(keys::ShowReview), 1);
    EXPECT_EQ(Key(keys::LevelReached), 0);
    EXPECT_EQ(Key(keys::ChooseEquipmentClosed), 0);
    EXPECT_EQ(Key(keys::LengthMissionPanel03), 1);
    auto e = Events();
    EXPECT_TRUE(Has(e, "complete Level3"));
    EXPECT_TRUE(Has(e, "app LevelComplete {\"LevelID\":3}"));
    // A second report changes nothing.
    Game().YouWin();
    EXPECT_EQ(Key(keys::ProgressLevel), 4);
    Game().YouWin();
    EXPECT_EQ(Key(keys::BonusShop), 1);
    // "New" stops at 5.
    EnterLevel("World 1");
    Game().YouWin();
    EXPECT_EQ(Key(keys::New), 5);
}

TEST_F(VictoryTest, WinningTheTutorialMarksItDoneAndGoesToWorldOne) {
    SetKey(keys::World, 1);
    SetKey(keys::ProgressLevel, 1);
    SetKey(keys::FirtLaunchDailyReward, 2);
    Load("Tutorial");
    ASSERT_TRUE(Game().SceneGuide);
    Events();
    Win();
    EXPECT_EQ(Key(keys::FirstLoading), 1);
    EXPECT_EQ(Key(keys::ProgressLevel), 1) << "the tutorial is not a numbered level";
    EXPECT_TRUE(Shown("Canvas/Level Complete"));
    auto e = Events();
    EXPECT_TRUE(Has(e, "complete Tutorial Level"));
    EXPECT_TRUE(Has(e, "app TutorialStepCompleted {\"TutorialStep\":2}"));
    Game().NextLevel();
    Step();
    EXPECT_EQ(Scene(), "World 1");
    EXPECT_EQ(ads.shown(platform::AdKind::Interstitial), 0) << "no ad after the tutorial";
}

// With "ChooseEquipment" at 0 after the tutorial, the cards open at the start of levels
// 2, 5, 7, 10, 13, 16, 19, 22; the power-ups are cleared by the wins of levels 6, 12, 18.
TEST_F(VictoryTest, EquipmentCardsOpenOnTheirLevelsAndTheirCycleClearsThePowerUps) {
    std::vector<int> cardLevels, clearedBy;
    SetKey(keys::ProgressLevel, 1);
    SetKey(keys::World, 1);
    EnterLevel("World 1");
    for (int n = 0; n < 22; ++n) {
        const int level = Key(keys::ProgressLevel);
        if (Shown("Canvas/Panel Choose Equipment")) {
            cardLevels.push_back(level);
            EXPECT_FALSE(Shown("Canvas/Panel Main Menu"));
            EXPECT_EQ(Key(keys::ChooseEquipmentIsOpen), 1);
            // The cards hand over by reloading the level, which then starts at once.
            Game().Restart();
            Step(2);
            EXPECT_TRUE(Game().StartGame) << "level " << level;
            EXPECT_FALSE(Shown("Canvas/Panel Choose Equipment"));
            EXPECT_EQ(Key(keys::ChooseEquipmentIsOpen), 0);
            EXPECT_EQ(Key(keys::ChooseEquipmentClosed), 1);
        }
        SetKey(keys::PowerTornado, 1);
        SetKey(keys::PowerShuriken, 1);
        Game().YouWin();
        if (Key(keys::PowerTornado) == 0) {
            clearedBy.push_back(level);
            EXPECT_EQ(Key(keys::PowerShuriken), 0);
            EXPECT_EQ(Key(keys::ChooseEquipment), 1);
        }
        Game().NextLevel();
        Step(2);  // the change at the end of the first frame, the new scene's start in the second
    }
    EXPECT_EQ(cardLevels, (std::vector<int>{2, 5, 7, 10, 13, 16, 19, 22}));
    EXPECT_EQ(clearedBy, (std::vector<int>{6, 12, 18}));
}

TEST_F(VictoryTest, BossFightAndWorldProgressCycleWithTheAnnouncementOnTheFifth) {
    // Fill of the world progress bar shown by the victory at each "ProgressCastle" step, and
    // the station whose animation starts (-1: none).
    const float fills[] = {0.087f, 0.265f, 0.446f, 0.63f, 0.812f, 1.0f};
    const int stations[] = {0, -1, 1, 2, -1, 3};
    for (int win = 0; win < 8; ++win) {
        SetKey(keys::BonusShop, 0);  // keep the bonus shop out of the way
        EnterLevel("World 1");
        const int castle = Key(keys::ProgressCastle);
        Win();
        const int boss = Key(keys::BossFight);
        EXPECT_EQ(boss, (win + 1) % 6) << "win " << win;
        EXPECT_EQ(Key(keys::ProgressCastle), (castle + 1) % 6);
        auto* fill = At("Canvas/Level Complete/Card/World Progress/Fill")->GetComponent<engine::ui::Image>();
        EXPECT_FLOAT_EQ(fill->fillAmount, fills[castle]) << "step " << castle;
        for (int s = 0; s < 4; ++s) {
            auto* anim = At("Canvas/Level Complete/Card/World Progress/Station " + std::to_string(s + 1))->FindComponent("Animator");
            ASSERT_TRUE(anim);
            EXPECT_EQ(anim->enabled(), s == stations[castle]) << "step " << castle << " station " << s;
        }
        const bool announced = boss == 5;
        EXPECT_EQ(Game().BossFighter || Shown("Canvas/Level Complete/Card/World Progress/Boss Icon"), announced) << "win " << win;
        EXPECT_EQ(Shown("Canvas/Level Complete/Card/Mission Complete"), !announced);
        EXPECT_EQ(TextAt("Canvas/Level Complete/Card/Button Next/Label"), announced ? "boss关卡" : "下一关");
        if (announced) {
            Advance(3);  // the icon flies onto the bar at 400 units per second
            EXPECT_FALSE(Game().BossFighter);
            auto* icon = At("Canvas/Level Complete/Card/World Progress/Boss Icon");
            auto* point = At("Canvas/Level Complete/Card/World Progress/Point Boss");
            EXPECT_LT(engine::Distance(icon->transform().position(), point->transform().position()), 0.01f);
        }
    }
}

TEST_F(VictoryTest, NoAnnouncementFromTheVictoryWhenAGiftBoxWillOpen) {
    SetKey(keys::BossFight, 4);
    SetKey(keys::ProgressGiftClothes, 3);
    EnterLevel("World 1");
    Win();
    EXPECT_EQ(Key(keys::BossFight), 5);
    EXPECT_FALSE(Game().BossFighter);
    EXPECT_TRUE(Shown("Canvas/Level Complete/Card/Mission Complete"));
}

TEST_F(VictoryTest, EverySixthVictoryOffersTheBonusShopInsteadOfTheLevelComplete) {
    std::vector<int> shopAt;
    for (int win = 1; win <= 13; ++win) {
        SetKey(keys::ProgressLevel, win);
        EnterLevel("World 1");
        Events();
        Win();
        if (Shown("Canvas/Panel Bonus Shop")) {
            shopAt.push_back(win);
            EXPECT_FALSE(Shown("Canvas/Level Complete"));
            EXPECT_EQ(Key(keys::BonusShop), 0);
            auto e = Events();
            EXPECT_TRUE(Has(e, "Rewarded:BonusCurrencyShop:Suggested:" + std::to_string(win)));
            EXPECT_TRUE(Has(e, "app RewardedSuggested {\"RewardedName\":\"BonusCurrencyShop\"}"));
            // Its button leads on to the next level, as the level-complete screen's does.
            if (win == 6) {
                auto* next = world->FindPath("Canvas/Panel Bonus Shop/Card/Button Next");
                ASSERT_NE(next, nullptr);
                next->GetComponent<engine::ui::Button>()->Click();
                Step(2);  // the next level loads at the end of the frame
                EXPECT_FALSE(Shown("Canvas/Panel Bonus Shop")) << "the player is not left on the shop";
                EXPECT_FALSE(Game().Win) << "a fresh level";
            }
        } else {
            EXPECT_TRUE(Shown("Canvas/Level Complete")) << win;
        }
    }
    EXPECT_EQ(shopAt, (std::vector<int>{6, 12}));
}

TEST_F(VictoryTest, TheReviewPromptComesOnItsVictories) {
    std::vector<int> rateAt;
    for (int win = 1; win <= 17; ++win) {
        SetKey(keys::BonusShop, 0);  // keep the bonus shop out of the way
        EnterLevel("World 1");
        Win();
        if (Shown("Canvas/Panel Rate")) rateAt.push_back(Key(keys::ShowReview));
    }
    EXPECT_EQ(rateAt, (std::vector<int>{4, 16}));
}

TEST_F(VictoryTest, NextLevelShowsAnInterstitialOnlyOutsideTheCoolDown) {
    struct Case { bool ready, stopAds; int shown; bool loadFailedReported; };
    for (Case c : {Case{true, false, 1, false}, Case{true, true, 0, false}, Case{false, false, 0, true}}) {
        ads.SetAvailability(platform::AdKind::Interstitial, c.ready ? platform::AdAvailability::Ready : platform::AdAvailability::None);
        Launch();
        SetKey(keys::World, 2);
        SetKey(keys::ProgressLevel, 8);
        EnterLevel("World 2");
        Win();
        TimerAds::Instance->StopAds = c.stopAds;
        Events();
        Game().NextLevel();
        EXPECT_EQ(ads.shown(platform::AdKind::Interstitial), c.shown);
        auto e = Events();
        EXPECT_TRUE(Has(e, "Clicked:Next Level"));
        EXPECT_EQ(Has(e, "Interstitials:InterstitialLoadFailed:8") || Has(e, "app InterstitialLoadFailed"), c.loadFailedReported);
        if (c.ready && !c.stopAds) {
            EXPECT_EQ(ads.placement(), "Next Level");
        }
        if (ads.videoOnScreen()) ads.Finish(true);
        Step();
        EXPECT_EQ(Scene(), "World 2");
    }
}

}  // namespace
}  // namespace test

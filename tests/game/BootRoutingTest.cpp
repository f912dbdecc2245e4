// The loading screen: the bar, its label and caption, and the boot bookkeeping and routing
// for a first launch, for later launches and for stores holding odd values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/MainMenu.h"
#include "tests/game/LevelFixture.h"

namespace test {
namespace {

class BootTest : public LevelFixture {
protected:
    // Looks the menu up again on each call and dereferences it unchecked, so use it only while the
    // loading scene is open.
    level::MainMenu& Menu() { return *At("MainMenu")->GetComponent<level::MainMenu>(); }
    /// Launches from the loading scene and runs until it hands over.
    void Boot() {
        // Stored keys have to be set before this call. The assertion below leaves only this helper
        // when it fails; the calling test carries on to its own checks.
        Load("Loading");
        ASSERT_TRUE(StepUntilSceneChanges(400)) << "the loading scene never routed";
    }
};

TEST_F(BootTest, FirstLaunchWritesTheDefaultsAndOpensTheTutorial) {
    // Expected to still be 1 at the end, whereas the later boots start from the same 1 and must
    // end at 0.
    SetKey(keys::ChooseEquipmentIsOpen, 1);  // only later boots clear it
    Boot();
    EXPECT_EQ(world->activeScene(), "Tutorial");
    for (auto k : {keys::ProgressLevel, keys::New, keys::Sound, keys::Vibrate, keys::World, keys::LengthChooseEquipment01,
                   keys::LengthChooseEquipment03, keys::SessionNumber, keys::ChooseEquipmentIsOpen})
        EXPECT_EQ(Key(k), 1) << k;
    // For these two only the presence is checked, not the value.
    EXPECT_TRUE(engine::Prefs().HasKey(keys::LevelReached));
    EXPECT_TRUE(engine::Prefs().HasKey(keys::FirstTakenRewardedSession));
    EXPECT_FALSE(engine::Prefs().HasKey(keys::Money)) << "test mode is off in the shipped scene";
    for (const std::string& e : Events()) EXPECT_EQ(e.find("SessionStarted"), std::string::npos) << e;
}

// The store outlives Launch, which is why the session count reaches 2. Progress 9 and sound 0 are
// both put back to 1, so reaching the tutorial once does not by itself end first-launch treatment.
TEST_F(BootTest, LeavingDuringTheTutorialBootsIntoItAgainWithTheDefaults) {
    Boot();
    SetKey(keys::ProgressLevel, 9);
    SetKey(keys::Sound, 0);
    Launch();
    Boot();
    EXPECT_EQ(world->activeScene(), "Tutorial");
    EXPECT_EQ(Key(keys::ProgressLevel), 1);
    EXPECT_EQ(Key(keys::Sound), 1);
    EXPECT_EQ(Key(keys::SessionNumber), 2);
}

// One stored state and the route it must lead to. A firstLoading of 1 opens the stored world; the
// other values tried here open the tutorial.
struct LaterBoot {
    const char* what;
    int firstLoading, world, sessionsBefore;
    const char* scene;
    // Depends on the count after this boot: 98 before becomes 99 and is sent, 99 becomes 100 and
    // is not.
    bool sessionReport;  ///< "SessionStarted" sent
};

class LaterBootTest : public BootTest, public ::testing::WithParamInterface<LaterBoot> {};

TEST_P(LaterBootTest, RoutesAndCountsTheLaunch) {
    const LaterBoot& c = GetParam();
    SetKey(keys::FirstLoading, c.firstLoading);
    SetKey(keys::World, c.world);
    SetKey(keys::SessionNumber, c.sessionsBefore);
    // This and the next three keys start at values the boot must visibly keep or change: 17
    // differs from the first-launch default of 1, and the three ones must turn into 0.
    SetKey(keys::ProgressLevel, 17);
    SetKey(keys::LevelReached, 1);
    SetKey(keys::FirstTakenRewardedSession, 1);
    SetKey(keys::ChooseEquipmentIsOpen, 1);
    Boot();
    EXPECT_EQ(world->activeScene(), c.scene);
    EXPECT_EQ(Key(keys::SessionNumber), c.sessionsBefore + 1);
    EXPECT_EQ(Key(keys::LevelReached), 0);
    EXPECT_EQ(Key(keys::FirstTakenRewardedSession), 0);
    EXPECT_EQ(Key(keys::ChooseEquipmentIsOpen), 0);
    EXPECT_EQ(Key(keys::ProgressLevel), 17) << "no first-launch defaults on a later boot";
    // The report carries the raised count: with one session before, it ends in "SessionNumber":2.
    std::string report = "app SessionStarted {\"SessionNumber\":" + std::to_string(c.sessionsBefore + 1) + "}";
    EXPECT_EQ(Has(Events(), report), c.sessionReport) << report;
}

// The two odd cases go to the tutorial yet pass the same checks as the rest: they count the
// launch, clear the three keys and keep progress at 17.
INSTANTIATE_TEST_SUITE_P(Boots, LaterBootTest, ::testing::Values(
    LaterBoot{"second", 1, 1, 1, "World 1", true},
    LaterBoot{"world3", 1, 3, 5, "World 3", true},
    LaterBoot{"world7", 1, 7, 40, "World 7", true},
    LaterBoot{"boot99", 1, 2, 98, "World 2", true},
    LaterBoot{"boot100", 1, 2, 99, "World 2", false},
    LaterBoot{"oddFirstLoading", 2, 4, 5, "Tutorial", true},
    LaterBoot{"negativeFirstLoading", -1, 4, 5, "Tutorial", true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BootTest, AWorldWithNoSceneStartsFromWorldOneInsteadOfHanging) {
    SetKey(keys::FirstLoading, 1);
    SetKey(keys::World, 9);
    Boot();
    EXPECT_EQ(world->activeScene(), "World 1");
    // The stored world is corrected too, not just the route, so the next launch no longer sees 9.
    EXPECT_EQ(Key(keys::World), 1);
}

// Boot() cannot be used here, because the flag has to be set between loading the scene, which
// creates the menu, and the first step. Progress ending at 55 instead of 1 shows the test values
// are written last.
TEST_F(BootTest, TestModeGivesTheRichStartAfterTheDefaults) {
    Load("Loading");
    Menu().Test = true;
    ASSERT_TRUE(StepUntilSceneChanges(400));
    EXPECT_EQ(Key(keys::Money), 20000);
    EXPECT_EQ(Key(keys::ProgressLevel), 55);
}

// The label shows whole percentages, rises, never shows 99% and ends at 100% on the frame
// routing happens, whatever the frame rate.
class BootLabelTest : public BootTest, public ::testing::WithParamInterface<double> {};

TEST_P(BootLabelTest, LabelNeverShows99Percent) {
    Load("Loading");
    // The menu's own frame step, driven by hand: the routing frame's label can then be read
    // before the scene change takes the loading scene away.
    world->time().deltaTime = float(GetParam());
    // Below any percentage, so a first label of 0% passes the rising check.
    int last = -1;
    // The limit only stops a menu that never finishes: 2.5 s at 144 frames a second is about 360
    // updates.
    for (int i = 0; i < 5000 && Menu().Loading; ++i) {
        Menu().Update();
        std::string s = TextAt("Canvas/Percentage");
        ASSERT_FALSE(s.empty());
        ASSERT_EQ(s.back(), '%') << s;
        int p = std::stoi(s);
        EXPECT_NE(p, 99);
        EXPECT_GE(p, last);
        EXPECT_LE(p, 100);
        last = p;
    }
    EXPECT_EQ(last, 100);
    // The change has been asked for but not carried out, as no world frame has run since.
    EXPECT_TRUE(world->sceneChangePending());
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, BootLabelTest, ::testing::Values(1.0 / 60, 1.0 / 30, 1.0 / 144, 0.0251, 0.1, 0.5));

TEST_F(BootTest, BarFillsInAboutTwoAndAHalfSecondsWhileTheCaptionCycles) {
    frameDt = 0.05;
    Load("Loading");
    std::vector<std::string> captions{TextAt("Canvas/Caption")};
    // Starts at 1 so that the load counts as a frame.
    int frames = 1;
    while (world->activeScene() == "Loading" && frames < 200) {
        Step();
        ++frames;
        // The scene is checked again because the step may just have left it, taking the caption
        // away. Only changes are recorded, so a caption held for many frames appears once.
        if (world->activeScene() == "Loading" && TextAt("Canvas/Caption") != captions.back()) captions.push_back(TextAt("Canvas/Caption"));
    }
    // Allows two frames either way: 48 to 52 frames of 0.05 s.
    EXPECT_NEAR(frames * frameDt, 2.5, 0.11);
    EXPECT_EQ(captions, (std::vector<std::string>{"加载中", "加载中.", "加载中..", "加载中...", "加载中"}));
}

}  // namespace
}  // namespace test

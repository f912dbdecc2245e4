// The ads service inside the frame loop: callbacks reach listeners in stage 1 of the frame
// after the call, before any game step of that frame, and videos run on real time.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/AdsSimulator.h"
#include "platform/ads/AdsSubsystem.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using platform::AdEvent;

class AdsFrameTest : public WorldFixture {
protected:
    platform::AdsSimulator ads{Player()};

    static platform::AdsSimulator::Settings Player() {
        platform::AdsSimulator::Settings s;
        s.videoSeconds = 5;
        return s;
    }
    void SetUp() override {
        WorldFixture::SetUp();
        Scene("Main", R"([{"name": "A", "components": [{"type": "Probe"}]}])");
        Open({"Main"});
        world->AddSubsystem(std::make_unique<platform::AdsSubsystem>(ads));
        // The listener writes into the hook log, so its place among the hooks shows.
        ads.AddListener([](const AdEvent& e) { HookLog().push_back(std::string("ads.") + platform::Name(e.type)); });
        ASSERT_TRUE(Load("Main").ok());
        TakeLog();
    }
    void TearDown() override {
        world.reset();  // the world goes first: the service outlives it, as in the game
        WorldFixture::TearDown();
    }
};

TEST_F(AdsFrameTest, CallbacksComeFirstInTheFrameAfterTheCall) {
    bool asked = false;
    Probe::action = [&](Probe&, const std::string& hook) {
        if (hook == "Update" && !asked) {
            asked = true;
            platform::Ads().ShowRewardedVideo("Revive");
        }
    };
    Step(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"A.Start", "A.PhysicsStep", "A.Update", "A.LateUpdate"}));
    Step(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ads.RewardedOpened", "ads.RewardedStarted", "A.PhysicsStep", "A.Update",
                                                   "A.LateUpdate"}));
    EXPECT_TRUE(platform::Ads().BlocksInput());
}

TEST_F(AdsFrameTest, AVideoRunsOnRealTimeWhileTheGameIsPaused) {
    frameDt = 0.25;
    world->time().timeScale = 0;
    platform::Ads().ShowRewardedVideo("Revive");
    Step(19);  // 4.75 s of real time
    EXPECT_TRUE(ads.videoOnScreen());
    TakeLog();
    Step(1);  // 5 s: watched to the end
    auto log = TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "ads.RewardedRewarded"), log.end());
    EXPECT_FALSE(ads.videoOnScreen());
    EXPECT_EQ(world->time().time, 0.0) << "no game time passed";
}

TEST(AdsWithoutServiceTest, ABareWorldHasNoVideos) {
    EXPECT_FALSE(platform::Ads().IsRewardedVideoAvailable());
    EXPECT_FALSE(platform::Ads().IsInterstitialReady());
    platform::Ads().ShowRewardedVideo("Revive");  // nothing happens, nothing breaks
    EXPECT_FALSE(platform::Ads().BlocksInput());
}

}  // namespace
}  // namespace test

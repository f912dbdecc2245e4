// The long-lived service objects: every scene carries a copy, the first one set up lives on
// across scene loads with its state and its running cool-down, and every later copy removes
// itself before it does anything.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

class SingletonsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        Scene("A", std::string("[") + kSingletons + R"(, {"name": "Ground A"}])");
        Scene("B", std::string(R"([{"name": "Ground B"}, )") + kSingletons + "]");
        Scene("Twice", std::string("[") + kSingletons + ", " + kSingletons + "]");
        Launch({"A", "B", "Twice"});
    }
    /// How many of each service object are alive, in the order TimerAds, GAEvent, FacebookEvent.
    std::array<std::size_t, 3> Counts() const {
        return {world->FindObjectsOfType<TimerAds>().size(), world->FindObjectsOfType<GAEvent>().size(),
                world->FindObjectsOfType<FacebookEvent>().size()};
    }
    static constexpr std::array<std::size_t, 3> kOneEach{1, 1, 1};
};

struct SceneChange {
    const char* what;
    bool fromInsideAFrame;  ///< requested by game code (applied at the frame's end) or between frames
};

class SceneChangeTest : public SingletonsTest, public ::testing::WithParamInterface<SceneChange> {};

TEST_P(SceneChangeTest, TheFirstCopiesLiveOnWithTheirStateAndTheNewCopiesGo) {
    frameDt = 0.1;
    ASSERT_TRUE(Load("A").ok());
    engine::Handle timer = TimerAds::Instance.handle(), ga = GAEvent::Instance.handle(), fb = FacebookEvent::Instance.handle();
    Ads().LevelID = 5;
    Ads().StartTimer();
    Step(100);  // 10 s
    int counted = GA().SessionLength;

    if (GetParam().fromInsideAFrame) {
        world->LoadScene("B");
        Step();
    } else {
        ASSERT_TRUE(world->LoadSceneNow("B").ok());
    }
    EXPECT_EQ(world->activeScene(), "B");
    EXPECT_EQ(TimerAds::Instance.handle(), timer);
    EXPECT_EQ(GAEvent::Instance.handle(), ga);
    EXPECT_EQ(FacebookEvent::Instance.handle(), fb);
    Step();
    EXPECT_EQ(Counts(), kOneEach);
    EXPECT_EQ(ads.listenerCount(), 1u) << "one bridge, however many scenes were loaded";
    EXPECT_EQ(Ads().LevelID, 5);
    EXPECT_GE(GA().SessionLength, counted) << "the session clock runs on";

    // The cool-down started in the first scene runs out in the second, 25 s after it began.
    while (world->time().time < 24.9) Step();
    EXPECT_TRUE(Ads().StopAds);
    while (world->time().time < 25.05) Step();
    EXPECT_FALSE(Ads().StopAds);

    ASSERT_TRUE(world->LoadSceneNow("A").ok());
    Step();
    EXPECT_EQ(Counts(), kOneEach) << "and back again";
    EXPECT_EQ(TimerAds::Instance.handle(), timer);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneChangeTest,
                         ::testing::Values(SceneChange{"between frames", false}, SceneChange{"requested inside a frame", true}),
                         [](const auto& info) { return info.param.fromInsideAFrame ? "InsideAFrame" : "BetweenFrames"; });

TEST_F(SingletonsTest, ASecondCopyInTheSameSceneRemovesItself) {
    ASSERT_TRUE(Load("Twice").ok());
    Step();
    EXPECT_EQ(Counts(), kOneEach);
    EXPECT_EQ(ads.listenerCount(), 1u);
}

TEST_F(SingletonsTest, ANewLaunchHasFreshInstancesOfItsOwn) {
    ASSERT_TRUE(Load("A").ok());
    Ads().LevelID = 9;
    Launch({"A", "B", "Twice"});  // the old world and its objects are gone
    // No instance outlives its world: a stale handle could name a slot the next world
    // gives to another object.
    EXPECT_EQ(TimerAds::Instance.handle(), engine::Handle{});
    EXPECT_EQ(GAEvent::Instance.handle(), engine::Handle{});
    EXPECT_EQ(FacebookEvent::Instance.handle(), engine::Handle{});
    ASSERT_TRUE(Load("B").ok());
    ASSERT_TRUE(TimerAds::Instance);
    EXPECT_EQ(Ads().LevelID, 0);
    EXPECT_EQ(&TimerAds::Instance->gameObject(), world->FindPath("TimerAds"));
    EXPECT_EQ(ads.listenerCount(), 1u);
}

}  // namespace
}  // namespace test

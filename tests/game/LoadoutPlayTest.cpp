// The loadout on the real content, in the real host (physics, rope, navigation): each level
// scene and the tutorial start with exactly one player, one ball on its chain and the escape
// bus where the level geometry expects them, and the ball follows the player the stick moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/game/DriverFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "level/MainGame.h"

namespace test {
namespace {

using nlohmann::json;

// Runs the level scenes and the tutorial through the driver's commands and checks where the
// player, ball and bus stand and how the ball trails the player. Preferences are written first,
// then a "load" command brings up the scene, and only then are objects looked up by tag in the
// host's world. The scene test checks the resting layout for four scenes; the other two tests use
// World 1 to check movement under the stick and the effect of the long rope key.
class LoadoutPlayTest : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        for (const char* k : {"FirstLoading", "ProgressLevel", "FirtLaunch_DailyReward"}) SetKey(k, 1);
    }
    void TearDown() override {
        // The errors must be read before the base teardown runs; the world pointer can be null,
        // and then there is nothing to report.
        if (engine::World* w = host.world())
            for (const std::string& e : w->errors()) ADD_FAILURE() << "content error: " << e;
        DriverFixture::TearDown();
    }
    std::vector<engine::GameObject*> Tagged(const char* tag) { return host.world()->FindAllWithTag(tag); }
    // A wrong count is a non-fatal failure, since gtest's fatal asserts can't be used in a
    // function that returns a value. With none found it returns null, so callers assert the
    // pointers before using them; with duplicates it returns the first.
    engine::GameObject* OnlyTagged(const char* tag) {
        auto all = Tagged(tag);
        EXPECT_EQ(all.size(), 1u) << tag;
        return all.empty() ? nullptr : all[0];
    }
};

class LoadoutSceneTest : public LoadoutPlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadoutSceneTest, OnePlayerOneBallAndTheBusStandWhereTheLevelExpectsThem) {
    Cmd("load", {{"scene", GetParam()}});
    engine::GameObject* player = OnlyTagged("Character");
    engine::GameObject* ball = OnlyTagged("Bomb");
    engine::GameObject* bus = OnlyTagged("Vehicle");
    ASSERT_TRUE(player && ball && bus);
    EXPECT_LT(engine::Distance(player->transform().position(), {0, 0, -2}), 1e-3f);
    EXPECT_LT(engine::Distance(player->transform().forward(), {0, 0, 1}), 1e-3f);
    EXPECT_LT(engine::Distance(bus->transform().position(), {0, 0, -7}), 1e-3f);
    EXPECT_LT(engine::Distance(bus->transform().forward(), {-1, 0, 0}), 1e-3f) << "the bus faces the way it drives off";
    // The ball rests behind the player, on the chain's length, clear of the bus.
    const engine::Vec3 b = ball->transform().position();
    // With the player at z = -2, these bounds put the ball 0.5 to 3.5 behind him and at least 1.5
    // short of the bus's position at z = -7.
    EXPECT_LT(b.z, -2.5f);
    EXPECT_GT(b.z, -5.5f);
    EXPECT_LT(engine::Distance(b, player->transform().position()), 3.2f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LoadoutSceneTest, ::testing::Values("Tutorial", "World 1", "World 4", "World 7"),
                         [](const auto& info) {
                             std::string s = info.param;
                             // gtest allows no spaces in parameterized test names, so "World 1"
                             // becomes "World_1".
                             for (char& c : s) if (c == ' ') c = '_';
                             return s;
                         });

TEST_F(LoadoutPlayTest, TheBallFollowsThePlayerTheStickMoves) {
    Cmd("load", {{"scene", "World 1"}});
    engine::GameObject* player = OnlyTagged("Character");
    engine::GameObject* ball = OnlyTagged("Bomb");
    ASSERT_TRUE(player && ball);
    const engine::Vec3 ballAtStart = ball->transform().position();
    Cmd("joystick", {{"x", 0}, {"y", 1}});
    Cmd("advance", {{"seconds", 1.0}});
    const engine::Vec3 p = player->transform().position(), b = ball->transform().position();
    // From the start at z = -2, passing 4 means over 6 units travelled in the one second.
    EXPECT_GT(p.z, 4) << "the stick moved the player up the yard";
    EXPECT_GT(b.z - ballAtStart.z, 4) << "the chain pulled the ball after him";
    EXPECT_LT(engine::Distance(b, p), 3.5f);
}

TEST_F(LoadoutPlayTest, TheLongRopeHangsTheBallWiderAndSpeedsThePlayerUp) {
    // Set before the load, so the key is already there when the scene starts.
    SetKey("长绳子", 1);
    Cmd("load", {{"scene", "World 1"}});
    engine::GameObject* player = OnlyTagged("Character");
    engine::GameObject* ball = OnlyTagged("Bomb");
    ASSERT_TRUE(player && ball);
    EXPECT_EQ(Cmd("get", {{"path", "Player"}, {"component", "PlayerController"}, {"field", "moveSpeed"}})["value"], 600);
    const float d = engine::Distance(ball->transform().position(), player->transform().position());
    // 3.2 is the upper bound the scene test puts on the ordinary chain, so the two ranges can't
    // overlap.
    EXPECT_GT(d, 3.2f) << "beyond the chain's reach";
    EXPECT_LT(d, 4.8f) << "within the long rope's";
}

}  // namespace
}  // namespace test

// The six layouts of World 1 as designed, each played through the driver: the first
// deflection of the stick starts the level and runs the player; every cell opened through
// one of its walls alarms every officer, sends everyone to the bus and wins the level once;
// the ball knocks an officer down and every other one gives chase; alarmed officers reach
// the player where he stands and the level is lost once; a revive paid with a video puts
// him back into play with the officers on patrol.
#include "tests/game/ScenarioFixture.h"

namespace test {
namespace {

class WorldOneLayout : public ScenarioFixture, public ::testing::WithParamInterface<int> {
public:
    /// The layout the key "Level" names (0 to 5), as the first level after the tutorial.
    void Begin() {
        Cmd("prefs.set", {{"key", "Level"}, {"int", GetParam()}});
        Cmd("prefs.set", {{"key", "ProgressLevel"}, {"int", 1}});
        Load("World 1");
        ASSERT_TRUE(Active("Manage Level/Layout " + std::to_string(GetParam() + 1)));
        player = Player();
    }
    void StartWithATouch() {
        Joystick(0, 0.1);
        Step();
        Release();
        Advance(0.2);  // the ball has settled on its plane
    }
    std::string player;
};

TEST_P(WorldOneLayout, TheFirstDeflectionStartsTheLevelAndRunsThePlayer) {
    Begin();
    EXPECT_FALSE(Game("StartGame"));
    const V3 start = Position(player);
    EXPECT_NEAR(Flat(start, {0, 0, -2}), 0, 1e-3) << "the spawn point";
    Joystick(0, 1);
    Step();
    EXPECT_TRUE(Game("StartGame"));
    Advance(0.25);
    Release();
    EXPECT_NEAR(Position(player).z - start.z, 8 * 0.25, 0.3) << "up the yard at 8 m/s";
}

// Staged: each cell is opened by putting the ball into one of its walls (a wall gives way
// at any touch) with the player beside it; everything after that is the level's own.
TEST_P(WorldOneLayout, EveryCellOpenedThroughAWallWinsTheLevelOnce) {
    Begin();
    StartWithATouch();
    Events();
    const json cells = Cmd("find", {{"component", "Prison"}})["objects"];
    ASSERT_FALSE(cells.empty());
    const json walls = Cmd("find", {{"tag", "Bricks"}})["objects"];
    for (const json& c : cells) {
        const std::string cell = c["path"].get<std::string>();
        std::string wall;
        for (const json& w : walls)
            if (wall.empty() && w["path"].get<std::string>().rfind(cell + "/", 0) == 0) wall = w["path"].get<std::string>();
        ASSERT_FALSE(wall.empty()) << cell << " has a wall";
        const V3 at = Position(wall);
        Set(player, "Transform", "position", {at.x, 0, at.z - 1.6});
        Set(Ball(), "Transform", "position", {at.x, 0.5, at.z});
        Set(Ball(), "Rigidbody", "velocity", {0, 0, 0});
        Step(3);
        EXPECT_TRUE(Flag(cell, "Prison", "IsOpen")) << wall;
        // A shattered wall alarms every officer: they chase, or run after the bus once the
        // last cell is open.
        for (const std::string& o : Find({{"component", "Police"}}))
            EXPECT_TRUE(Flag(o, "Police", "Chase") || Flag(o, "Police", "FollowVehicle")) << o << " after " << wall;
    }
    EXPECT_TRUE(Flag(player, "Character", "Win")) << "the last cell opened starts the escape";
    const std::string bus = One({{"tag", "Vehicle"}});
    Cmd("frame_dt", {{"seconds", 1.0 / 20}});
    for (int i = 0; i < 20 * 25 && !Game("Win"); ++i) Step();
    ASSERT_TRUE(Game("Win")) << Get(bus, "Vehicle", "LengthOfPrisonnier") << " seated of "
                             << Find({{"component", "Prisonnier"}, {"inactive", true}}).size() << " prisoners and the player";
    Advance(2.5);
    EXPECT_EQ(Count(Events(), "complete Level1"), 1);
    EXPECT_TRUE(Active("Canvas/Level Complete"));
}

TEST_P(WorldOneLayout, AlarmedOfficersRunThePlayerDownAndTheLevelIsLostOnce) {
    Cmd("ads", {{"rewarded", "none"}});
    Begin();
    StartWithATouch();
    Events();
    const std::vector<std::string> officers = Find({{"component", "Police"}});
    ASSERT_FALSE(officers.empty());
    // As after a knock-down: every officer of the level is sent after the player.
    for (const std::string& o : officers) Call(o, "Police", "ChaseCharacter");
    Cmd("frame_dt", {{"seconds", 1.0 / 20}});
    for (int i = 0; i < 20 * 15 && !Game("Lose"); ++i) Step();
    ASSERT_TRUE(Game("Lose")) << "an officer reached the player";
    EXPECT_TRUE(Flag(player, "Character", "Wasted"));
    Advance(6);  // every other officer arrives too
    EXPECT_TRUE(Active("Canvas/Level Failed"));
    EXPECT_EQ(Count(Events(), "fail Level1"), 1);
}

// Staged: the ball is put 0.1 m short of the layout's first officer, on his side toward the
// player's spawn, and sent at him at 8 m/s with the player 1.5 m behind it.
TEST_P(WorldOneLayout, TheBallKnocksAnOfficerDownAndAlarmsEveryOther) {
    Begin();
    StartWithATouch();
    const std::vector<std::string> officers = Find({{"component", "Police"}});
    ASSERT_FALSE(officers.empty());
    const V3 at = Position(officers.front());
    Set(player, "Transform", "position", {at.x, 0, at.z - 2.45});
    Set(Ball(), "Transform", "position", {at.x, 0.5, at.z - 0.95});
    Set(Ball(), "Rigidbody", "velocity", {0, 0, 8});
    Advance(0.2);
    EXPECT_TRUE(Flag(officers.front(), "Police", "DeathPolice"));
    for (std::size_t i = 1; i < officers.size(); ++i) EXPECT_TRUE(Flag(officers[i], "Police", "Chase")) << officers[i];
}

TEST_P(WorldOneLayout, ARevivedPlayerPlaysOnAndTheOfficersGoBackOnPatrol) {
    Begin();
    StartWithATouch();
    const std::vector<std::string> officers = Find({{"component", "Police"}});
    for (const std::string& o : officers) Call(o, "Police", "ChaseCharacter");
    Cmd("frame_dt", {{"seconds", 1.0 / 20}});
    for (int i = 0; i < 20 * 15 && !Game("Lose"); ++i) Step();
    ASSERT_TRUE(Game("Lose"));
    Advance(3.1);
    Cmd("click", {{"path", "Canvas/Panel Continue/Card/Button Continue"}});
    Cmd("ads.finish", {{"reward", true}});
    Step(2);
    EXPECT_FALSE(Game("Lose"));
    EXPECT_FALSE(Flag(player, "Character", "Wasted"));
    for (const std::string& o : officers) {
        EXPECT_FALSE(Flag(o, "Police", "Chase")) << o;
        EXPECT_FALSE(Flag(o, "Police", "StopSearch")) << o << " is back on patrol";
    }
    const V3 from = Position(player);
    Joystick(0, -1);  // back toward the spawn, away from the officers
    Advance(0.5);
    Release();
    EXPECT_GT(Flat(Position(player), from), 2) << "the stick runs him again";
    EXPECT_FALSE(Game("Lose"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, WorldOneLayout, ::testing::Range(0, 6),
                         [](const auto& i) { return "Layout" + std::to_string(i.param + 1); });

}  // namespace
}  // namespace test

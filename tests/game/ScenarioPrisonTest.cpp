// Prisons of a level hit by the player's ball: a wall shatters and opens its cell (its two
// prisoners are freed, its bars fold down), the roof breaks alone without opening anything;
// once every cell of the level is open the player and the prisoners run for the bus, take
// its seats first come first served, and the last one seated wins the level once.
#include "tests/game/ScenarioFixture.h"

namespace test {
namespace {

class CellScenario : public ScenarioFixture {
public:
    /// Loads the two cells and starts the level with a touch of the stick.
    void Begin() {
        Cmd("prefs.set", {{"key", "ProgressLevel"}, {"int", 1}});  // the first level after the tutorial
        Load("Scenario Two Cells");
        Joystick(0, 0.1);
        Step();
        Release();
        Advance(0.2);  // the ball has settled on its plane
    }
    bool Has(const std::string& path, const char* component) {
        return !Find({{"path", path}, {"component", component}, {"inactive", true}}).empty();
    }
    /// Staged: the player is put `back` metres behind the ball (along −`dir`, on the ground)
    /// and the ball is put at `at` flying along `dir` at `speed` (positions and velocity set).
    void Throw(V3 at, V3 dir, double speed) {
        Set(Player(), "Transform", "position", {at.x - 1.6 * dir.x, 0, at.z - 1.6 * dir.z});
        Set(Ball(), "Transform", "position", {at.x, at.y, at.z});
        Set(Ball(), "Rigidbody", "velocity", {dir.x * speed, dir.y * speed, dir.z * speed});
    }
    int Freed() { return Get(Player(), "Character", "LengthOfPrisonnier").get<int>(); }
};

struct PartCase {
    const char* name;
    const char* part;  ///< under "Cell West"
    V3 at, dir;        ///< where the ball starts (0.1 m short of the part) and where it flies
    bool opens;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }


class CellHit : public CellScenario, public ::testing::WithParamInterface<PartCase> {};

// The west cell stands at (−4, 0, 5): side walls at x = −5.6 and −2.4, the back wall at
// z = 6.15 (each 0.3 m thick), the roof slab from y = 2.025 to 2.275.
TEST_P(CellHit, AWallOpensItsCellAndTheRoofBreaksAlone) {
    const PartCase& c = GetParam();
    Begin();
    const std::string cell = "Manage Level/Scenario Two Cells/Cell West";
    const std::string part = cell + "/" + c.part;
    ASSERT_TRUE(Has(part, "BoxCollider"));
    Throw(c.at, c.dir, 4);
    Step(3);
    EXPECT_FALSE(Has(part, "BoxCollider")) << "the part gave way at once";
    EXPECT_EQ(Flag(cell, "Prison", "IsOpen"), c.opens);
    EXPECT_EQ(Freed(), c.opens ? 2 : 0);
    for (const std::string& p : Find({{"component", "Prisonnier"}})) {
        const bool west = Position(p).x < 0;
        EXPECT_EQ(Flag(p, "Prisonnier", "OutOfPrison"), c.opens && west) << p;
    }
    EXPECT_EQ(Flag(cell + "/Cage", "Cage", "Play"), c.opens) << "the bars fold down as the cell opens";
    EXPECT_FALSE(Flag("Manage Level/Scenario Two Cells/Cell East", "Prison", "IsOpen"));
    EXPECT_FALSE(Flag(Player(), "Character", "Win")) << "two of the four prisoners are free";
    // Standing walls of the cell keep their colliders.
    for (const char* wall : {"Left", "Right", "Back"})
        EXPECT_EQ(Has(cell + "/" + wall, "BoxCollider"), std::string(wall) != c.part) << wall;
    Advance(4.1);
    EXPECT_TRUE(Find({{"path", part}, {"inactive", true}}).empty()) << "the broken part is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CellHit,
    ::testing::Values(PartCase{"LeftWall", "Left", {-6.35, 0.5, 5}, {1, 0, 0}, true},
                      PartCase{"RightWall", "Right", {-1.65, 0.5, 5}, {-1, 0, 0}, true},
                      PartCase{"BackWall", "Back", {-4, 0.5, 6.9}, {0, 0, -1}, true},
                      // Resting on the slab, 7.5 cm into it: the ball's plane is held at its height.
                      PartCase{"Roof", "Roof", {-4, 2.7, 5}, {0, 0, 0}, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CellScenario, TheRoofBrokenFirstLeavesTheCellToItsWalls) {
    Begin();
    const std::string cell = "Manage Level/Scenario Two Cells/Cell West";
    Throw({-4, 2.7, 5}, {0, 0, 0}, 0);
    Step(3);
    EXPECT_FALSE(Flag(cell, "Prison", "IsOpen"));
    Advance(1);  // the slab's pieces have come down
    Throw({-1.65, 0.5, 5}, {-1, 0, 0}, 4);
    Advance(0.3);
    EXPECT_TRUE(Flag(cell, "Prison", "IsOpen"));
    EXPECT_EQ(Freed(), 2);
}


// The ball struck against a cell's bars: from 5 m/s it clangs and strikes sparks; the bars
// hold either way (cells open through their walls).
struct BarsCase {
    const char* name;
    double speed;
    bool clangs;
};
void PrintTo(const BarsCase& c, std::ostream* os) { *os << c.name; }

class BarsHit : public CellScenario, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(BarsHit, ClangAndSparkOnlyFromFiveMetresPerSecond) {
    const BarsCase& c = GetParam();
    Begin();
    const std::string cell = "Manage Level/Scenario Two Cells/Cell West";
    const V3 bars = Position(cell + "/Cage");
    Cmd("sounds");
    // 2 cm short of the bars' face (0.1 m in front of the cage's origin; the ball's radius is
    // 0.5 m), so even the slow throw touches them within its first step.
    Throw({bars.x, 0.5, bars.z - 0.62}, {0, 0, 1}, c.speed);
    Advance(0.3);
    int clangs = 0;
    const json heard = Cmd("sounds");  // kept: a loop over a member of the temporary would dangle
    for (const json& e : heard["sounds"]) clangs += e["clip"] == "cage_clang";
    EXPECT_EQ(clangs, c.clangs ? 1 : 0);
    EXPECT_EQ(!Find({{"name", "Sparks"}}).empty(), c.clangs);
    EXPECT_FALSE(Flag(cell, "Prison", "IsOpen"));
    EXPECT_FALSE(Flag(cell + "/Cage", "Cage", "Play"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, BarsHit,
                         ::testing::Values(BarsCase{"Three", 3, false}, BarsCase{"Eight", 8, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Both cells opened through a wall (staged hits): the last prisoner freed sends the player
// running for the bus at once, the prisoners follow a second later, each passenger takes
// the first free seat as he reaches the top of the stairs, and the fifth seated wins the
// level once; the bus then drives off toward the escape point.
TEST_F(CellScenario, EveryoneBoardsSeatBySeatAndTheLastPassengerWinsTheLevelOnce) {
    Begin();
    Events();
    const std::string player = Player();  // re-tagged "Prisonnier" once the escape begins
    std::vector<V3> seats;
    for (int i = 0; i < 8; ++i) seats.push_back(Position(ByName("Seat " + std::to_string(i))));
    Throw({-1.65, 0.5, 5}, {-1, 0, 0}, 4);
    Advance(0.2);
    EXPECT_FALSE(Flag(Player(), "Character", "Win"));
    Throw({6.35, 0.5, 5}, {-1, 0, 0}, 4);  // the east cell's right wall
    Advance(0.2);
    EXPECT_TRUE(Flag(player, "Character", "Win")) << "the last prisoner freed starts the escape";
    EXPECT_TRUE(Flag(player, "Character", "RunningToVehicle"));
    EXPECT_EQ(Cmd("prefs.get", {{"key", "Length_MissionPanel01"}})["int"].get<int>(), 4) << "the level's prisoners";

    // Who takes which seat: the seat each passenger heads for, in the order they reach it.
    std::vector<std::string> passengers = Find({{"component", "Prisonnier"}});
    ASSERT_EQ(passengers.size(), 4u);
    passengers.push_back(player);
    std::vector<std::string> seated;
    std::vector<int> seatOf;
    const std::string bus = One({{"tag", "Vehicle"}});
    int wins = 0;
    Cmd("frame_dt", {{"seconds", 1.0 / 30}});
    for (int frame = 0; frame < 30 * 12 && !Flag(bus, "Vehicle", "Go"); ++frame) {
        Step();
        for (const std::string& p : passengers) {
            const char* cls = p == player ? "Character" : "Prisonnier";
            if (std::find(seated.begin(), seated.end(), p) != seated.end() || !Flag(p, cls, "GoToSitting")) continue;
            seated.push_back(p);
            const V3 seat = ToV3(Get(p, cls, "PointSetting"));
            int index = -1;
            for (int i = 0; i < int(seats.size()); ++i)
                if (Flat(seat, seats[std::size_t(i)]) < 0.01 && std::abs(seat.y - seats[std::size_t(i)].y) < 0.01) index = i;
            seatOf.push_back(index);
        }
    }
    ASSERT_EQ(seated.size(), 5u) << "every prisoner and the player took a seat";
    EXPECT_EQ(seatOf, (std::vector<int>{0, 1, 2, 3, 4})) << "first come, first served";
    EXPECT_EQ(Get(bus, "Vehicle", "LengthOfPrisonnier").get<int>(), 5);
    EXPECT_TRUE(Game("Win"));
    for (const std::string& e : Events()) wins += e == "complete Level1";
    const V3 leaving = Position(bus);
    Advance(2.5);
    for (const std::string& e : Events()) wins += e == "complete Level1";
    EXPECT_EQ(wins, 1) << "the level is won once";
    EXPECT_EQ(Cmd("prefs.get", {{"key", "ProgressLevel"}})["int"].get<int>(), 2);
    EXPECT_TRUE(Active("Canvas/Level Complete"));
    EXPECT_LT(Position(bus).x, leaving.x - 10) << "the bus drives off toward the escape point";
    for (const std::string& p : passengers) EXPECT_LT(Flat(Position(p), Position(bus)), 3) << p << " rides along";
}

}  // namespace
}  // namespace test

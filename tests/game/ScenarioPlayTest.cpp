// The on-screen joystick, held as a finger holds it: the first deflection starts the level,
// the player runs in the stick's direction at a speed proportional to its deflection, turns
// to face it, drags the ball after him on its chain, and stops when the finger lifts.
#include "tests/game/ScenarioFixture.h"

namespace test {
namespace {

struct StickCase {
    const char* name;
    double x, y;       ///< deflection held for half a second
    double heading;    ///< the player's facing afterwards, degrees about +Y
};
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }


class JoystickPlay : public ScenarioFixture, public ::testing::WithParamInterface<StickCase> {};

TEST_P(JoystickPlay, TheFirstDeflectionStartsPlayAndTheStickRunsThePlayer) {
    const StickCase& c = GetParam();
    Load("Scenario Yard");
    Events();
    EXPECT_FALSE(Game("StartGame"));
    EXPECT_TRUE(Active("Canvas/Panel Main Menu"));
    const std::string player = Player(), ball = Ball();
    const V3 start = Position(player);
    Step(10);
    EXPECT_EQ(Flat(Position(player), start), 0) << "nothing moves before play";

    Joystick(c.x, c.y);
    Step();
    EXPECT_TRUE(Game("StartGame"));
    EXPECT_FALSE(Active("Canvas/Panel Main Menu"));
    EXPECT_EQ(Count(Events(), "Clicked:Drag To Move"), 1);
    const V3 from = Position(player);
    Advance(0.5);
    const V3 to = Position(player);
    // moveSpeed 400 × 0.02 s steps: 8 m/s at full deflection, in the stick's direction.
    const double deflection = std::hypot(c.x, c.y);
    EXPECT_NEAR(Flat(to, from), 8 * deflection * 0.5, 0.5);
    EXPECT_NEAR((to.x - from.x) * c.y - (to.z - from.z) * c.x, 0, 0.1) << "along the stick";
    EXPECT_NEAR(to.y, 0, 1e-3) << "the player keeps to the ground";
    const double yaw = Get(player, "Transform", "rotation")[1].get<double>();
    EXPECT_NEAR(std::remainder(yaw - c.heading, 360.0), 0, 1) << yaw;
    EXPECT_LE(Flat(Position(ball), to), 2.6 + 0.8) << "the ball follows on its 2.6 m chain";

    Release();
    Step(2);
    const V3 stopped = Position(player);
    Advance(0.3);
    EXPECT_LT(Flat(Position(player), stopped), 1e-3) << "the player stands when the finger lifts";
    EXPECT_EQ(Count(Events(), "Clicked:Drag To Move"), 0) << "only the first deflection starts the level";
}

INSTANTIATE_TEST_SUITE_P(Sticks, JoystickPlay,
                         ::testing::Values(StickCase{"Up", 0, 1, 0}, StickCase{"UpRight", 0.7, 0.7, 45},
                                           StickCase{"HalfLeft", -0.5, 0, -90}, StickCase{"DownRight", 0.6, -0.6, 135}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace test

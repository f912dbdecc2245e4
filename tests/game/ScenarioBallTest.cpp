// The ball on the player's chain against the officers of a level: a hit at 5 m/s or more
// knocks the officer down and puts every officer of the level into the chase; a slower
// hit, or any hit before play starts, changes nothing.
#include "tests/game/ScenarioFixture.h"

namespace test {
namespace {

struct HitCase {
    const char* name;
    double speed;  ///< m/s the ball is flying at the officer
    bool play;     ///< the level has started
    bool knocks;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }


class BallOnOfficer : public ScenarioFixture, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BallOnOfficer, KnocksHimDownAndAlarmsEveryOfficerOnlyFromFiveMetresPerSecond) {
    const HitCase& c = GetParam();
    Load("Scenario Yard");
    if (c.play) {
        Joystick(0, 0.1);  // the first touch starts the level
        Step();
        Release();
        Step();
    }
    Advance(0.2);  // the ball has settled on its plane
    const std::string near = ByName("Officer Near"), left = ByName("Officer Left"), right = ByName("Officer Right");
    const std::string ball = Ball();
    // Staged precisely: the ball is put 0.1 m short of the officer 3.2 m to the player's
    // right and sent at him along +X (positions and velocity set, not steered).
    const V3 officer = Position(near);
    Set(ball, "Transform", "position", {officer.x - 0.35 - 0.5 - 0.1, 0.5, officer.z});
    Set(ball, "Rigidbody", "velocity", {c.speed, 0, 0});
    Advance(0.25);

    EXPECT_EQ(Flag(near, "Police", "DeathPolice"), c.knocks);
    EXPECT_EQ(Get(near, "GameObject", "layer").get<int>(), c.knocks ? 12 : 13);
    for (const std::string& other : {left, right}) {
        EXPECT_EQ(Flag(other, "Police", "Chase"), c.knocks) << "far officers hear of the hit";
        EXPECT_FALSE(Flag(other, "Police", "DeathPolice"));
    }
    EXPECT_EQ(Cmd("prefs.get", {{"key", "Length_MissionPanel02"}})["int"].get<int>(), c.knocks ? 1 : 0) << "officers knocked down";
    Advance(0.5);
    for (const std::string& other : {left, right})
        EXPECT_EQ(Flag(other, "Police", "Chase"), c.knocks) << "nobody is alarmed later by a slow hit either";
}

INSTANTIATE_TEST_SUITE_P(Speeds, BallOnOfficer,
                         ::testing::Values(HitCase{"Two", 2, true, false}, HitCase{"Four", 4, true, false},
                                           HitCase{"FourAndAHalf", 4.5, true, false}, HitCase{"Six", 6, true, true},
                                           HitCase{"Eight", 8, true, true}, HitCase{"Twelve", 12, true, true},
                                           HitCase{"TwelveBeforePlay", 12, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace test

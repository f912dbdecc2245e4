// A prison opens only when one of its walls shatters; its prisoners then board the vehicle
// seat by seat, and the vehicle declares the level won once, when the player sits last.
#include "engine/core/ByName.h"
#include "engine/render/Outline.h"
#include "opponents/Cage.h"
#include "opponents/Prison.h"
#include "opponents/Prisonnier.h"
#include "opponents/Vehicle.h"
#include "player/PropBreaking.h"
#include "tests/opponents/PrisonFixture.h"

namespace opponents_test {
namespace {

class Prisons : public PrisonFixture {};

struct BreakCase {
    const char* name;
    bool wall;       ///< shatter the front wall, else break the roof part
    bool opens;
};

class PrisonBreak : public PrisonFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(PrisonBreak, OnlyAShatteredWallOpensThePrison) {
    const BreakCase& c = GetParam();
    Open({Level(), Player(), Ground(), PrisonAt("Prison", V(0, 0, -4), {"A", "B"}), Car(V(0, 0, 6), 3), EscapePoint()});
    Step();
    auto* prison = Get<opponents::Prison>("Prison");
    ASSERT_NE(prison, nullptr);
    EXPECT_NE(At("Prison/A")->GetComponent<engine::Outline>(), nullptr) << "a held prisoner is outlined";
    if (c.wall) player::ShatterWall(*At("Prison/Front"), {0, 0.5f, -7}, 1, "");
    else player::BreakPrisonPart(*At("Prison/Roof"));
    Step();
    EXPECT_EQ(prison->IsOpen, c.opens);
    EXPECT_EQ(CountOf("GoToVehicle"), c.opens ? 2 : 0) << "one per freed prisoner";
    EXPECT_EQ(CountOf("SoundEscape"), c.opens ? 1 : 0);
    auto* a = Get<opponents::Prisonnier>("Prison/A");
    EXPECT_EQ(a->OutOfPrison, c.opens);
    EXPECT_EQ(At("Prison/A")->GetComponent<engine::Outline>() == nullptr, c.opens);
    auto* cage = Get<opponents::Cage>("Prison/Bars");
    EXPECT_EQ(cage->Collider->enabled(), !c.opens) << "the bars stop blocking on the first frame";
    EXPECT_FALSE(a->RunningToVehicle) << "nobody runs before a second has passed";
    Step(50);
    EXPECT_EQ(a->RunningToVehicle, c.opens);
    if (c.opens) {
        // A second wall breaking (or the same call again) frees nobody twice.
        prison->Open();
        EXPECT_EQ(CountOf("GoToVehicle"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(, PrisonBreak,
                         ::testing::Values(BreakCase{"Wall", true, true}, BreakCase{"PartAlone", false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Prisons, CageSwingsStraightToItsOpenAngleAtSpeedTimesTenDegreesPerSecond) {
    Open({Level(), Player(), Ground(), PrisonAt("Prison", V(0, 0, -4), {}), Car(V(0, 0, 6), 1), EscapePoint()});
    Step();
    auto* cage = Get<opponents::Cage>("Prison/Bars");
    cage->DownCage();
    Step(25);  // 0.5 s at 90 °/s
    EXPECT_NEAR(At("Prison/Bars")->transform().localEulerAngles().x, 360 - 45, 0.5f);
    EXPECT_TRUE(cage->Play);
    Step(30);
    EXPECT_FALSE(cage->Play) << "stopped at -90 instead of turning on past it";
    EXPECT_NEAR(engine::Distance(At("Prison/Bars")->transform().localEulerAngles(), {270, 0, 0}), 0, 0.5f);
}

struct BoardCase {
    const char* name;
    bool secondPrisonOpened;  ///< a second prison holds one more prisoner of the level
    int youWin;               ///< after the player has sat down too
};

class Boarding : public PrisonFixture, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(Boarding, PrisonersTakeSeatsInOrderAndTheLastPassengerWinsOnce) {
    const BoardCase& c = GetParam();
    // A sits nearer the car than B: A reaches the stairs first and takes the first seat.
    json first = PrisonAt("Prison", V(0, 0, -2), {"A", "B"});
    first["children"][1]["position"] = V(2, 0, -1);
    Open({Level(), Player(), Ground(), first, PrisonAt("Other", V(-8, 0, -8), {"C"}), Car(V(0, 0, 6), 4), EscapePoint()});
    Step();
    auto* car = Get<opponents::Vehicle>("Car");
    ASSERT_EQ(car->AllPrisonnier.size(), 3u);
    player::ShatterWall(*At("Prison/Front"), {0, 0.5f, -7}, 1, "");
    for (int i = 0; i < 300 && car->LengthOfPrisonnier < 2; ++i) Step();
    ASSERT_EQ(car->LengthOfPrisonnier, 2) << "both prisoners seated";
    auto* a = Get<opponents::Prisonnier>("Car/A");
    auto* b = Get<opponents::Prisonnier>("Car/B");
    ASSERT_NE(a, nullptr) << "a seated prisoner rides as a child of the car";
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(engine::Distance(a->transform().position(), At("Car/Seat0")->transform().position()), 0, 1e-4f);
    EXPECT_NEAR(engine::Distance(b->transform().position(), At("Car/Seat1")->transform().position()), 0, 1e-4f);
    EXPECT_FALSE(car->PointSitting[0]) << "a taken seat is cleared";
    EXPECT_TRUE(car->PointSitting[2]);

    if (c.secondPrisonOpened) {
        player::ShatterWall(*At("Other/Front"), {-8, 0.5f, -11}, 1, "");
        for (int i = 0; i < 400 && car->LengthOfPrisonnier < 3; ++i) Step();
        ASSERT_EQ(car->LengthOfPrisonnier, 3);
    }
    EXPECT_EQ(CountOf("YouWin"), 0) << "the player is not aboard yet";
    engine::CallOp(car, "GoEscape");  // the player sits down
    EXPECT_EQ(CountOf("YouWin"), c.youWin);
    EXPECT_EQ(car->Go, c.youWin == 1);
    Step(60);  // 12 m at 25 m/s
    if (c.youWin) {
        EXPECT_FALSE(car->Go) << "arrived";
        EXPECT_NEAR(engine::Distance(PositionOf("Car"), {0, 0, 18}), 0, 1e-4f);
        EXPECT_NEAR(engine::Distance(a->transform().position(), At("Car/Seat0")->transform().position()), 0, 1e-3f);
    }
    if (c.youWin) {
        engine::CallOp(car, "GoEscape");  // a late passenger after arrival
        EXPECT_EQ(CountOf("YouWin"), 1) << "the level is won once";
    }
}

INSTANTIATE_TEST_SUITE_P(, Boarding,
                         ::testing::Values(BoardCase{"EveryPrisonerAboard", true, 1},
                                           BoardCase{"OnePrisonerStillHeld", false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// The path to the boarding point can end short of the stairs' trigger (the bus's carved
// obstacle, officers crowding its side): a prisoner who reaches the boarding point climbs
// all the same instead of standing there for ever.
TEST_F(Prisons, AtTheBoardingPointAPrisonerClimbsEvenWithoutMeetingTheStairsTrigger) {
    json car = Car(V(0, 0, 6), 2);
    for (json& child : car["children"])
        if (child["name"] == "Steps") child["position"] = V(30, 0.5f, 30);  // out of everyone's way
    Open({Level(), Player(), Ground(), PrisonAt("Prison", V(0, 0, -2), {"A"}), car, EscapePoint()});
    Step();
    player::ShatterWall(*At("Prison/Front"), {0, 0.5f, -7}, 1, "");
    auto* vehicle = Get<opponents::Vehicle>("Car");
    for (int i = 0; i < 400 && vehicle->LengthOfPrisonnier < 1; ++i) Step();
    EXPECT_EQ(vehicle->LengthOfPrisonnier, 1);
    EXPECT_NE(Get<opponents::Prisonnier>("Car/A"), nullptr) << "seated, riding with the car";
}

}  // namespace
}  // namespace opponents_test

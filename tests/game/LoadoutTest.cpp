// The loadout the level controller builds in its set-up from the power-up and item keys:
// which outfit, vehicle and weapon rig are spawned where, which power flags and speed the
// player gets, the first-key-wins order of the weapon and extra powers, the ball's
// enlargement, and the fall-backs for index keys outside their lists and for an empty
// twin-ball list. The player, ball, rope and vehicle classes are stand-ins with the fields the
// loadout reads and writes, registered under the names the game's classes use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ByName.h"
#include "engine/core/Math.h"
#include "engine/prefs/Prefs.h"
#include "level/LevelComponents.h"
#include "level/MainGame.h"
#include "level/ProgressKeys.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

// Each case runs the level controller for real and reads the outcome from the world. SetUp clears
// the preferences, registers the stubs by name and lays out small templates whose positions, turns
// and offsets differ enough to tell them apart. A test then writes its preference keys, loads a
// scene, steps once and looks up the spawned objects by name or tag. The stubs have no behaviour:
// they carry values from the template JSON to the controller and hold what it writes back. Keys
// have to be written before the load, since the controller reads them while it sets up.
struct StubCharacter : engine::Component {
    engine::Vec3 OriginalPosition, OriginalRotation;
    // Starts at 1 because the shuriken power is expected to set 0; a default of 0 would hide a
    // missing write.
    int TypeOfAttack = 1;
    // All start false and no template sets them, so a true flag in a test was written by the
    // loadout.
    bool ModePolice = false, ModeAttackPolice = false, ModeTornado = false, ModeCyclops = false;
    static void Describe(engine::TypeInfo<StubCharacter>& t) {
        t.Field("OriginalPosition", &StubCharacter::OriginalPosition)
            .Field("OriginalRotation", &StubCharacter::OriginalRotation)
            .Field("TypeOfAttack", &StubCharacter::TypeOfAttack)
            .Field("ModePolice", &StubCharacter::ModePolice)
            .Field("ModeAttackPolice", &StubCharacter::ModeAttackPolice)
            .Field("ModeTornado", &StubCharacter::ModeTornado)
            .Field("ModeCyclops", &StubCharacter::ModeCyclops);
    }
};
struct StubMover : engine::Component {
    // No template overrides this, so 400 is the base every speed expectation starts from; the fast
    // cases end at 600.
    float moveSpeed = 400;
    static void Describe(engine::TypeInfo<StubMover>& t) { t.Field("moveSpeed", &StubMover::moveSpeed); }
};
struct StubBomb : engine::Component {
    // The two positions serve different rigs: with the chain the ball stands at OriginalPosition,
    // with the long rope it is placed from the player by OffSetPosition.
    engine::Vec3 OffSetPosition, OriginalPosition, OriginalRotation;
    static void Describe(engine::TypeInfo<StubBomb>& t) {
        t.Field("OffSetPosition", &StubBomb::OffSetPosition)
            .Field("OriginalPosition", &StubBomb::OriginalPosition)
            .Field("OriginalRotation", &StubBomb::OriginalRotation);
    }
};
// Sits on a child named "Rope" in the rig templates, not on their root, so the offset has to be
// found below the spawned object.
struct StubRope : engine::Component {
    engine::Vec3 OffSetPosition;
    static void Describe(engine::TypeInfo<StubRope>& t) { t.Field("OffSetPosition", &StubRope::OffSetPosition); }
};
struct StubVehicle : engine::Component {
    engine::Vec3 OriginalPosition, OriginalRotation;
    static void Describe(engine::TypeInfo<StubVehicle>& t) {
        t.Field("OriginalPosition", &StubVehicle::OriginalPosition).Field("OriginalRotation", &StubVehicle::OriginalRotation);
    }
};

// Distances are compared with a tolerance because sums such as -2 - 0.2 and rotated directions do
// not land exactly on the written decimals.
constexpr float kTol = 1e-4f;

class LoadoutTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        level::RegisterLevelComponents();
        engine::Types().Register<StubCharacter>("Character");
        engine::Types().Register<StubMover>("PlayerController");
        engine::Types().Register<StubBomb>("Bomb");
        engine::Types().Register<StubRope>("Rope");
        engine::Types().Register<StubVehicle>("Vehicle");
        // The preferences are shared by the whole process. A key left by an earlier case would
        // change this loadout, and cases such as NoKey rely on unset keys.
        engine::Prefs().DeleteAll();
        Template("Outfit A", R"({"name": "Outfit A", "tag": "Character", "components": [
            {"type": "PlayerController"},
            {"type": "Character", "OriginalPosition": [1, 0, -2], "OriginalRotation": [0, 30, 0]}]})");
        // Leaves OriginalRotation out, so the stub's default applies. Its position differs from
        // Outfit A's in x and z, which shows whether rigs follow the outfit really chosen.
        Template("Outfit B", R"({"name": "Outfit B", "tag": "Character", "components": [
            {"type": "PlayerController"},
            {"type": "Character", "OriginalPosition": [-1, 0, -3]}]})");
        Template("Bus", R"({"name": "Bus", "tag": "Vehicle", "components": [
            {"type": "Vehicle", "OriginalPosition": [0, 0, -7], "OriginalRotation": [0, -90, 0]}]})");
        // The scale of 2 makes a percentage of the ball's own size distinguishable from an
        // absolute amount, and OffSetPosition is far from OriginalPosition so that the two
        // placements cannot be confused.
        Template("Iron", R"({"name": "Iron", "tag": "Bomb", "scale": [2, 2, 2], "components": [
            {"type": "Bomb", "OriginalPosition": [0, 0.5, -4.6], "OriginalRotation": [0, 45, 0], "OffSetPosition": [3, 0.5, 2.5]}]})");
        Template("Stone", R"({"name": "Stone", "tag": "Bomb", "components": [
            {"type": "Bomb", "OriginalPosition": [2, 0.5, -4]}]})");
        // The root's height of 7 is a decoy: the chain is expected at y 0.3, so the loadout must
        // replace the template's own position instead of adding to it.
        Template("Links", R"({"name": "Links", "position": [0, 7, 0], "children": [
            {"name": "Rope", "components": [{"type": "Rope", "OffSetPosition": [0, 0.3, 0.2]}]}]})");
        Template("Hemp", R"({"name": "Hemp", "children": [
            {"name": "Rope", "components": [{"type": "Rope", "OffSetPosition": [0.5, 0.4, 1]}]}]})");
        // Has no Bomb component and no position, so this rig can only take its place from the
        // player.
        Template("Twins", R"({"name": "Twins", "tag": "Bomb"})");
        // The two scenes differ only in AllBallsRotation, empty in the first and holding one rig
        // in the second.
        Open({"Level", "Level With Twins"}, {{"executionOrder", {"MainGame"}}});
        Scene("Level", Controller("[]"));
        Scene("Level With Twins", Controller(R"(["Twins"])"));
    }
    // The argument is pasted unquoted into the scene text, so it must itself be a valid JSON
    // array, such as [] or ["Twins"].
    static std::string Controller(const std::string& twins) {
        return R"([{"name": "MainGame", "tag": "MainGame", "components": [{"type": "MainGame", "SceneGuide": true,
            "AllCharacters": ["Outfit A", "Outfit B"], "AllCars": ["Bus"], "AllBalls": ["Iron", "Stone"],
            "AllBallsRotation": )" + twins + R"(, "ChainTemplate": "Links", "RopeTemplate": "Hemp"}]}])";
    }
    // Returns every match so that a double spawn shows up as a count of 2 and a missing object as
    // an empty list.
    std::vector<engine::GameObject*> Named(const std::string& name) {
        std::vector<engine::GameObject*> out;
        world->ForEachObject(false, [&](engine::GameObject& o) { if (o.name == name) out.push_back(&o); });
        return out;
    }
    // A wrong count is recorded without stopping the test. With no match the result is null, so
    // callers assert on it before use; with several it is the first.
    engine::GameObject* One(const std::string& name) {
        auto all = Named(name);
        EXPECT_EQ(all.size(), 1u) << name;
        return all.empty() ? nullptr : all[0];
    }
    // Null when no outfit was spawned. Flags and Speed dereference the result unchecked, so a test
    // has to assert on Player before calling them.
    engine::GameObject* Player() { return world->FindWithTag("Character"); }
    StubCharacter& Flags() { return *Player()->GetComponent<StubCharacter>(); }
    float Speed() { return Player()->GetComponent<StubMover>()->moveSpeed; }
};

// ---- which rig and which powers -------------------------------------------------------------

struct PowerCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    // The order here is only the order of writing. Which key wins is decided by the controller,
    // since all of them are already 1 when it looks.
    std::vector<std::string_view> keysOn;
    const char* rig;      ///< the rig spawned: "Links" (chain), "Hemp" (long rope), "Twins", "" none
    bool hangingBall;     ///< a ball of AllBalls is spawned
    float speed;          ///< moveSpeed after the loadout (template: 400)
    // The shuriken value is checked twice, as ModeAttackPolice and as a TypeOfAttack of 0.
    bool police, shuriken, tornado, cyclops;
};

class LoadoutPowerTest : public LoadoutTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(LoadoutPowerTest, TheFirstWeaponKeyAndTheFirstExtraKeyThatAreOneWin) {
    const PowerCase& c = GetParam();
    for (std::string_view k : c.keysOn) engine::Prefs().SetInt(k, 1);
    // The scene follows from the expected rig. TwoBallsWithNoRigGetTheChain expects "Links", so it
    // loads the scene with the empty twin-ball list and thereby reaches the fall-back.
    ASSERT_TRUE(Load(c.rig == std::string("Twins") ? "Level With Twins" : "Level").ok());
    Step();
    ASSERT_TRUE(Player());
    // All three rigs are counted in each case, so a second rig spawned beside the right one fails
    // too. An empty rig name matches none and demands zero of each.
    for (const char* rig : {"Links", "Hemp", "Twins"}) EXPECT_EQ(Named(rig).size(), rig == std::string(c.rig) ? 1u : 0u) << rig;
    // No case sets the ball key, so a hanging ball is the first entry of AllBalls, "Iron".
    EXPECT_EQ(Named("Iron").size(), c.hangingBall ? 1u : 0u);
    EXPECT_FLOAT_EQ(Speed(), c.speed);
    EXPECT_EQ(Flags().ModePolice, c.police);
    EXPECT_EQ(Flags().ModeAttackPolice, c.shuriken);
    EXPECT_EQ(Flags().TypeOfAttack, c.shuriken ? 0 : 1);
    EXPECT_EQ(Flags().ModeTornado, c.tornado);
    EXPECT_EQ(Flags().ModeCyclops, c.cyclops);
    EXPECT_EQ(Named("Bus").size(), 1u);
}

// One weapon power and one extra power may combine, as LongRopeAndSpeedUp shows, but within a
// group the losing key has no effect: Tornado leaves the cyclops flag false. Two balls without a
// rig fall back to the chain even while the long-rope key is on. Tornado also brings the speed of
// 600 without the speed-up key.
INSTANTIATE_TEST_SUITE_P(Keys, LoadoutPowerTest, ::testing::Values(
    PowerCase{"NoKey", {}, "Links", true, 400, false, false, false, false},
    PowerCase{"LongRopeAndSpeedUp", {keys::PowerLongRope, keys::PowerSpeedUp}, "Hemp", true, 600, false, false, false, false},
    PowerCase{"TwoBallsBeatLongRope", {keys::PowerTwoBalls, keys::PowerLongRope}, "Twins", false, 400, false, false, false, false},
    PowerCase{"TwoBallsWithNoRigGetTheChain", {keys::PowerTwoBalls, keys::PowerLongRope}, "Links", true, 400, false, false, false, false},
    PowerCase{"Tornado", {keys::PowerTornado, keys::PowerCyclops}, "", false, 600, false, false, true, false},
    PowerCase{"Cyclops", {keys::PowerCyclops}, "", false, 400, false, false, false, true},
    PowerCase{"SpeedUpBeatsShuriken", {keys::PowerSpeedUp, keys::PowerShuriken}, "Links", true, 600, false, false, false, false},
    PowerCase{"HideBeatsShuriken", {keys::PowerHide, keys::PowerShuriken}, "Links", true, 400, true, false, false, false},
    PowerCase{"Shuriken", {keys::PowerShuriken}, "Links", true, 400, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- where everything goes ------------------------------------------------------------------

TEST_F(LoadoutTest, OutfitVehicleChainAndBallStandWhereTheirTemplatesSay) {
    ASSERT_TRUE(Load("Level").ok());
    Step();
    engine::GameObject* player = Player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, "Outfit A");
    EXPECT_LT(engine::Distance(player->transform().position(), {1, 0, -2}), kTol);
    // Compares directions instead of angles, since one rotation can be written as several sets of
    // Euler angles.
    EXPECT_LT(engine::Distance(player->transform().forward(), engine::Quat::Euler({0, 30, 0}) * engine::Vec3::forward()), kTol);
    EXPECT_EQ(engine::GetObject(engine::FindByClass(world->FindWithTag("MainGame"), "MainGame"), "Character"), player)
        << "the spawned outfit becomes the controller's Character";

    engine::GameObject* bus = One("Bus");
    ASSERT_TRUE(bus);
    EXPECT_LT(engine::Distance(bus->transform().position(), {0, 0, -7}), kTol);
    // A yaw of -90 degrees turns +Z into -X.
    EXPECT_LT(engine::Distance(bus->transform().forward(), {-1, 0, 0}), kTol);

    engine::GameObject* ball = One("Iron");
    ASSERT_TRUE(ball);
    // This is OriginalPosition as it stands; the player at (1, 0, -2) does not shift it.
    EXPECT_LT(engine::Distance(ball->transform().position(), {0, 0.5f, -4.6f}), kTol);
    EXPECT_LT(engine::Distance(ball->transform().localScale(), {2, 2, 2}), kTol) << "\"Size_Ball\" 0 keeps the template's size";

    engine::GameObject* chain = One("Links");
    ASSERT_TRUE(chain);
    // From the player at (1, 0, -2) and the offset (0, 0.3, 0.2): x 1 + 0, y 0 + 0.3, z -2 - 0.2.
    EXPECT_LT(engine::Distance(chain->transform().position(), {1, 0.3f, -2.2f}), kTol) << "player + rope offset, z mirrored";
    // The quarter turn takes +Z to +X whatever the player's own yaw of 30 degrees.
    EXPECT_LT(engine::Distance(chain->transform().forward(), {1, 0, 0}), kTol) << "turned a quarter about +Y";
}

TEST_F(LoadoutTest, TheLongRopeBallHangsBehindThePlayerByItsOwnOffset) {
    engine::Prefs().SetInt(keys::PowerLongRope, 1);
    engine::Prefs().SetInt(keys::Clothes, 1);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    ASSERT_EQ(Player()->name, "Outfit B");  // at (-1, 0, -3)
    engine::GameObject* ball = One("Iron");
    ASSERT_TRUE(ball);
    // Both x and z of the offset are subtracted, giving (-4, 0.5, -5.5). The rope below adds its x
    // and subtracts only z, giving (-0.5, 0.4, -4).
    EXPECT_LT(engine::Distance(ball->transform().position(), {-1 - 3.0f, 0.5f, -3 - 2.5f}), kTol);
    EXPECT_LT(engine::Distance(ball->transform().forward(), engine::Quat::Euler({0, 45, 0}) * engine::Vec3::forward()), kTol);
    engine::GameObject* rope = One("Hemp");
    ASSERT_TRUE(rope);
    EXPECT_LT(engine::Distance(rope->transform().position(), {-1 + 0.5f, 0.4f, -3 - 1.0f}), kTol);
}

TEST_F(LoadoutTest, TheTwinBallRigStandsOnThePlayerUnturned) {
    engine::Prefs().SetInt(keys::PowerTwoBalls, 1);
    ASSERT_TRUE(Load("Level With Twins").ok());
    Step();
    engine::GameObject* rig = One("Twins");
    ASSERT_TRUE(rig);
    EXPECT_LT(engine::Distance(rig->transform().position(), {1, 0, -2}), kTol);
    // Outfit A is turned by 30 degrees, so a forward of +Z proves that the rig takes the player's
    // position but not his rotation.
    EXPECT_LT(engine::Distance(rig->transform().forward(), {0, 0, 1}), kTol);
}

// ---- ball size and index keys ---------------------------------------------------------------

struct SizeCase {
    // Percent added to the template's scale: 50 on a scale of 2 gives 2 + 2 * 0.5 = 3.
    int sizeBall;
    bool longRope;
    float scale;  ///< of the "Iron" ball, template scale 2
};

class LoadoutBallSizeTest : public LoadoutTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadoutBallSizeTest, SizeBallEnlargesTheBallByThatPercentOfItsOwnSize) {
    engine::Prefs().SetInt(keys::SizeBall, GetParam().sizeBall);
    engine::Prefs().SetInt(keys::PowerLongRope, GetParam().longRope ? 1 : 0);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    engine::GameObject* ball = One("Iron");
    ASSERT_TRUE(ball);
    const float s = GetParam().scale;
    EXPECT_LT(engine::Distance(ball->transform().localScale(), {s, s, s}), kTol);
}

// The last case repeats 50 percent with the long rope, where the ball is placed by a different
// rule but must grow just the same.
INSTANTIATE_TEST_SUITE_P(Percent, LoadoutBallSizeTest, ::testing::Values(
    SizeCase{0, false, 2}, SizeCase{50, false, 3}, SizeCase{50, true, 3}));

struct IndexCase {
    const char* name;
    std::string_view key;
    int value;
    const char* outfit;  ///< the spawned outfit's name
    const char* ball;    ///< the spawned ball's name
};

class LoadoutIndexTest : public LoadoutTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(LoadoutIndexTest, AnIndexKeyOutsideItsListFallsBackToTheFirstEntry) {
    const IndexCase& c = GetParam();
    engine::Prefs().SetInt(c.key, c.value);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    // Asserted first because the next line dereferences the player.
    ASSERT_TRUE(Player()) << "the player must always get a body";
    EXPECT_EQ(Player()->name, c.outfit);
    EXPECT_EQ(Named(c.ball).size(), 1u);
    // For CarsPastTheList this is the deciding check; for the other cases it shows that the
    // vehicle does not depend on their key.
    EXPECT_EQ(Named("Bus").size(), 1u);
}

// AllCharacters has two entries, so 2 is the first index past its end and -1 lies before its
// start. AllCars has one, so index 3 must come back to "Bus".
INSTANTIATE_TEST_SUITE_P(Keys, LoadoutIndexTest, ::testing::Values(
    IndexCase{"SecondOutfit", keys::Clothes, 1, "Outfit B", "Iron"},
    IndexCase{"SecondBall", keys::Balls, 1, "Outfit A", "Stone"},
    IndexCase{"ClothesPastTheList", keys::Clothes, 2, "Outfit A", "Iron"},
    IndexCase{"ClothesNegative", keys::Clothes, -1, "Outfit A", "Iron"},
    IndexCase{"BallsPastTheList", keys::Balls, 7, "Outfit A", "Iron"},
    IndexCase{"CarsPastTheList", keys::Cars, 3, "Outfit A", "Iron"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadoutTest, EmptyListsSpawnNothingAndTheRestOfTheLoadoutStillComes) {
    // Replaces the fixture's "Level" before it is loaded, leaving out the outfits, balls, twin
    // rigs and long-rope template.
    Scene("Level", R"([{"name": "MainGame", "tag": "MainGame", "components": [{"type": "MainGame", "SceneGuide": true,
        "AllCars": ["Bus"], "ChainTemplate": "Links"}]}])");
    // With no outfit there is nobody to receive the speed, so this checks that applying a power
    // without a player does not stop the remaining spawns.
    engine::Prefs().SetInt(keys::PowerSpeedUp, 1);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    EXPECT_FALSE(Player());
    EXPECT_EQ(Named("Bus").size(), 1u);
    EXPECT_EQ(Named("Links").size(), 1u) << "the chain still hangs, with no ball on it";
}

}  // namespace
}  // namespace test

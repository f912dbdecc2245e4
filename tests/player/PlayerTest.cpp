// The player: the stick (fed here from the arrow keys, which drive the same two axes as the
// on-screen joystick) moves and turns him and its first deflection starts play; movement
// stops while canMove is clear; a coin adds exactly one to "Money"; a capture reaches the
// level controller once however many catches arrive; freed prisoners start the escape.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/AudioSystem.h"
#include "engine/core/ByName.h"
#include "engine/input/EventPump.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/Prefs.h"
#include "player/Bomb.h"
#include "player/Character.h"
#include "player/PlayerController.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::Vec3;

class PlayerMoves : public PlayerFixture {
public:
    void SetUp() override {
        PlayerFixture::SetUp();
        // copy_file does not create folders, so the target folder has to exist first.
        std::filesystem::create_directories(dir / "sounds");
        for (const char* clip : {"footstep", "coin_pickup"})
            std::filesystem::copy_file(std::filesystem::path(CHAINBREAK_SOURCE_DIR) / "content/sounds" / (std::string(clip) + ".json"),
                                       dir / "sounds" / (std::string(clip) + ".json"));
        // Set before Open so that input and audio are installed when the scene loads; Key and
        // Heard later fetch both from the world. Audio reads its clips from the folder filled
        // above.
        beforeLoad = [this](engine::World& w) {
            engine::InstallInput(w);
            engine::InstallAudio(w, {.contentDir = dir, .headless = true});
        };
        engine::Prefs().SetInt("Money", 0);
        engine::Prefs().SetInt("Length_MissionPanel01", 0);
    }
    void OpenLevel(bool startGame, json extra = json::array()) {
        // The ground box is 1 m high and centred at -0.5 m, so its top lies at y = 0, where the
        // player stands. It reaches 20 m each way, more than the tests' runs cover.
        json objects = json::array(
            {{{"name", "Level"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}, {"StartGame", startGame}}}}},
             Hero(),
             {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
              {"components", {{{"type", "BoxCollider"}, {"size", V(40, 1, 40)}}}}}});
        // Added one by one, as pushing the whole array would nest it as a single element.
        for (const json& o : extra) objects.push_back(o);
        Open(objects);
    }
    // The collider's lowest point is 0.5 - 0.3 = 0.2 m above the ground, so it does not rub on the
    // floor. The body starts kinematic, and the movement test watches that change with the key.
    static json Hero() {
        return {{"name", "Player"}, {"tag", "Character"}, {"position", V(0, 0, 0)},
                {"components",
                 {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                  {{"type", "SphereCollider"}, {"radius", 0.3}, {"center", V(0, 0.5f, 0)}},
                  {{"type", "AudioSource"}},
                  {{"type", "PlayerController"}, {"moveSpeed", 600}},
                  {{"type", "Character"}, {"ClipMoney", "coin_pickup"}, {"ClipWalking", "footstep"}, {"Connect", "Player/Rope Point"},
                   {"Foot", {"Player/Foot L", "Player/Foot R"}}}}},
                {"children",
                 {{{"name", "Rope Point"}, {"position", V(0, 0.5f, 0)}},
                  {{"name", "Foot L"}, {"position", V(-0.1f, 0, 0)}},
                  {{"name", "Foot R"}, {"position", V(0.1f, 0, 0)}}}}};
    }
    // The key counts as held until a matching release is injected, so a single press drives any
    // number of steps.
    void Key(const char* k, bool down) { world->Get<engine::EventPump>()->Inject(engine::KeyEvent{down, k, false}); }
    /// The clips heard since the last call, oldest first.
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const engine::PlayedSound& p : world->Get<engine::AudioSystem>()->TakePlayed()) out.push_back(p.clip);
        return out;
    }
    player::Character& hero() { return *Get<player::Character>("Player"); }
    player::PlayerController& mover() { return *Get<player::PlayerController>("Player"); }
};

// ---- the stick --------------------------------------------------------------------------------

TEST_F(PlayerMoves, FirstDeflectionStartsPlayThenTheStickMovesAndTurnsHim) {
    OpenLevel(false);
    // Two steps without input show that play does not start by itself.
    Step(2);
    EXPECT_TRUE(TakeCalls().empty());
    Key("Right", true);
    Step(1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"PlayGame"});
    EXPECT_TRUE(mover().move);
    EXPECT_FALSE(Get<engine::Rigidbody>("Player")->isKinematic) << "the finger is down";
    Step(25);  // 0.5 s at 12 m/s (600 × 0.02 s step)
    const Vec3 p = PositionOf("Player");
    EXPECT_NEAR(p.x, 6.0f, 0.6f);
    EXPECT_NEAR(p.z, 0.0f, 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
    // Facing +x.
    const Vec3 fwd = At("Player")->transform().rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(fwd.x, 1.0f, 0.01f);
    // The log was emptied when "PlayGame" was first seen, so a second start would show here.
    EXPECT_EQ(CountOf(TakeCalls(), "PlayGame"), 0) << "play starts once";
    Key("Right", false);
    Step(2);
    EXPECT_FALSE(mover().move);
    EXPECT_TRUE(Get<engine::Rigidbody>("Player")->isKinematic) << "the finger is off";
    const Vec3 stopped = PositionOf("Player");
    Step(10);
    EXPECT_NEAR(engine::Distance(PositionOf("Player"), stopped), 0.0f, 0.01f);
}

TEST_F(PlayerMoves, NothingMovesWhileMovementIsNotAllowed) {
    OpenLevel(true);
    Step(1);
    player::PlayerController::canMove = false;
    Key("Up", true);
    Step(20);
    EXPECT_FALSE(mover().move);
    EXPECT_NEAR(engine::Distance(PositionOf("Player"), Vec3{}), 0.0f, 0.01f);
    // The key is still down from before, so movement must resume without a new press. 20 steps at
    // 12 m/s allow up to 4.8 m.
    player::PlayerController::canMove = true;
    Step(20);
    EXPECT_GT(PositionOf("Player").z, 1.0f);
}

// ---- coins ---------------------------------------------------------------------------------------

TEST_F(PlayerMoves, ACoinTouchedAddsExactlyOneToMoneyAndGoesAway) {
    json coin = {{"name", "Coin"}, {"tag", "Money"}, {"position", V(2, 0.5f, 0)},
                 {"components", {{{"type", "SphereCollider"}, {"radius", 0.2}, {"isTrigger", true}}}}};
    OpenLevel(true, json::array({coin}));
    Step(1);
    Key("Right", true);
    // He touches the coin after about 1.5 m (2 - 0.3 - 0.2) and in 0.6 s runs well past it, so a
    // coin counted on more than one step would show as a total above one.
    Step(30);
    EXPECT_EQ(engine::Prefs().GetInt("Money"), 1);
    EXPECT_EQ(At("Coin"), nullptr);
    EXPECT_EQ(CountOf(TakeCalls(), "Haptic Light"), 1);
    // The flag is read by class and field name, the way code that does not know the level's type
    // has to reach it.
    EXPECT_TRUE(engine::GetBool(engine::FindByClass(At("Level"), "MainGame"), "CountMoney"));
    std::vector<std::string> heard = Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "coin_pickup"), 1);
}

// ---- step sounds ---------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    float moveSpeed;  ///< 600 → 12 m/s, 150 → 3 m/s (below the 4 m/s for a step sound)
    bool steps;
};

class PlayerSteps : public PlayerMoves, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PlayerSteps, RunningAtSpeedPlaysStepSoundsWalkingSlowlyDoesNot) {
    const StepCase& c = GetParam();
    OpenLevel(true);
    Step(1);
    // Changed on the live component, before the key goes down, so the whole run is at the case's
    // speed.
    mover().moveSpeed = c.moveSpeed;
    Key("Right", true);
    Step(30);
    std::vector<std::string> heard = Heard();
    // Compares "at least one footstep" with the expectation; the exact number does not matter.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "footstep") > 0, c.steps);
}

TEST_F(PlayerMoves, FootprintsOnlyOnStepGroundAtRunningSpeedAlternatingFeetAtMostOnePerInterval) {
    Template("Print", {{"name", "Print"}, {"tag", "Effect"}});
    OpenLevel(true);
    Step(1);
    player::Character& h = hero();
    h.FX_FootSteps = engine::TemplateRef{"Print"};
    h.Timer = 0.1f;
    Key("Right", true);
    // Full running speed on ground without the "Step" tag, so speed alone must not leave prints.
    Step(25);  // 0.5 s at 12 m/s on untagged ground
    EXPECT_TRUE(world->FindAllWithTag("Effect").empty());
    // The tag changes under his feet while he runs, so the ground has to be checked again as he
    // goes.
    At("Ground")->tag = "Step";
    Step(26);  // 0.52 s: one print at once, then one each 0.1 s
    const int prints = int(world->FindAllWithTag("Effect").size());
    // Prints at 0, 0.1, 0.2, 0.3, 0.4 and 0.5 s make at most 6; the lower bound leaves room for
    // intervals that round up to whole steps.
    EXPECT_GE(prints, 4);
    EXPECT_LE(prints, 6);
    int left = 0;  // facing +x, the feet sit either side of z = 0
    for (engine::GameObject* p : world->FindAllWithTag("Effect")) {
        EXPECT_NEAR(p->transform().position().y, 0.25f, 1e-4f);
        // Foot L is at x = -0.1 on the player; once he is turned to face +x, that side points to
        // +z.
        left += p->transform().position().z > 0;
    }
    // 2 × left - prints equals left minus right: 3 left of 5 prints gives 1, while 4 of 5 gives 3
    // and fails.
    EXPECT_LE(std::abs(2 * left - prints), 1) << "the feet alternate";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlayerSteps,
                         ::testing::Values(StepCase{"Running", 600, true}, StepCase{"Slow", 150, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- capture and revival -------------------------------------------------------------------------

struct CatchCase {
    const char* name;
    bool matraque, cage;
};

class PlayerCaught : public PlayerMoves, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(PlayerCaught, ReachesTheLevelOnceAndStopsHim) {
    const CatchCase& c = GetParam();
    OpenLevel(true);
    Step(1);
    Key("Right", true);
    Step(3);
    // Empties the log, so the comparison below sees only what the catches cause.
    TakeCalls();
    hero().YouLose(c.matraque, c.cage);
    // The first argument is flipped, so a catch of a different kind must be ignored too.
    hero().YouLose(!c.matraque, c.cage);  // a second catch in the same frame
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"YouLose"});
    EXPECT_TRUE(hero().Wasted);
    EXPECT_FALSE(player::PlayerController::canMove);
    EXPECT_TRUE(Get<engine::Rigidbody>("Player")->isKinematic);
    const Vec3 at = PositionOf("Player");
    // The key is still held, so only the capture keeps him in place.
    Step(10);
    EXPECT_NEAR(engine::Distance(PositionOf("Player"), at), 0.0f, 0.01f);

    hero().Revived();
    EXPECT_FALSE(hero().Wasted);
    EXPECT_TRUE(player::PlayerController::canMove);
    EXPECT_TRUE(hero().InvisibleFromPolice);
    // No key is pressed again: the one held since before the capture has to move him once he is
    // revived.
    Step(110);  // 2.2 s: the protection has run out
    EXPECT_FALSE(hero().InvisibleFromPolice);
    EXPECT_GT(PositionOf("Player").x, at.x + 1.0f) << "moves again";
}

INSTANTIATE_TEST_SUITE_P(Catches, PlayerCaught,
                         ::testing::Values(CatchCase{"Baton", true, true}, CatchCase{"BatonNoCage", true, false},
                                           CatchCase{"Trawl", false, true}, CatchCase{"Net", false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- freed prisoners -----------------------------------------------------------------------------

json Prisoner(const char* name) { return {{"name", name}, {"tag", "Prisonnier"}}; }

TEST_F(PlayerMoves, TheLastPrisonerFreedStartsTheEscapeOnceAndCountsTheLevelsPrisoners) {
    // Two objects carry the "Prisonnier" tag, so the second GoToVehicle is the one that wins.
    OpenLevel(true, json::array({Prisoner("P1"), Prisoner("P2"), Ball(V(0, 0.5f, 3))}));
    Step(1);
    hero().GoToVehicle();
    EXPECT_FALSE(hero().Win);
    hero().GoToVehicle();
    EXPECT_TRUE(hero().Win);
    EXPECT_TRUE(hero().RunningToVehicle);
    EXPECT_EQ(At("Player")->tag, "Prisonnier");
    EXPECT_FALSE(player::PlayerController::canMove);
    hero().GoToVehicle();  // a late count changes nothing
    EXPECT_EQ(CountOf(TakeCalls(), "EnabledSiren"), 1);
    // Two, not three: the player himself wears the "Prisonnier" tag by now but must not be
    // counted.
    EXPECT_EQ(engine::Prefs().GetInt("Length_MissionPanel01"), 2);
    // Free of the chain: the ball lets go, the rope point drops loose, the player's own
    // body is gone (the agent carries him now).
    EXPECT_TRUE(Get<player::Bomb>("Ball")->UnConnect);
    EXPECT_TRUE(Get<engine::Rigidbody>("Ball")->isKinematic);
    // Looked up by its bare name, since it is no longer under "Player/".
    engine::GameObject* connect = At("Rope Point");
    ASSERT_NE(connect, nullptr) << "detached to the scene root";
    ASSERT_NE(connect->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_TRUE(connect->GetComponent<engine::Rigidbody>()->isKinematic);
    // The body is checked only after a step, which gives a deferred removal time to happen.
    Step(1);
    EXPECT_EQ(At("Player")->GetComponent<engine::Rigidbody>(), nullptr);
}

TEST_F(PlayerMoves, TheLastPrisonerFreedWhileCaughtWaitsForTheRevive) {
    OpenLevel(true, json::array({Prisoner("P1")}));
    Step(1);
    hero().YouLose(false, false);
    // The last prisoner is counted even while the player is caught, but the win is held back.
    hero().GoToVehicle();
    EXPECT_FALSE(hero().Win);
    hero().Revived();
    // Revived itself must start the escape: neither a Step nor another GoToVehicle comes in
    // between.
    EXPECT_TRUE(hero().Win);
    EXPECT_EQ(hero().LengthOfPrisonnier, 1);
    EXPECT_EQ(engine::Prefs().GetInt("Length_MissionPanel01"), 1);
}

}  // namespace
}  // namespace player_test

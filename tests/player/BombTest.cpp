// The wrecking ball: what each kind of thing it runs into does, at which speed and when
// play allows it; settling onto its plane; the door burst open; letting go at the escape.
#include <cmath>

#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "player/Bomb.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
namespace RC = engine::RigidbodyConstraints;

class BombFixture : public PlayerFixture {
public:
    void SetUp() override {
        PlayerFixture::SetUp();
        for (const char* fx : {"Spark", "Blood", "Toon", "Dust"}) Template(fx, {{"name", fx}, {"tag", "Effect"}});
    }
    // Dereferences without a check, so the open scene must hold an object named Ball with a Bomb
    // on it.
    player::Bomb& bomb() { return *Get<player::Bomb>("Ball"); }
    int Effects(const std::string& name) {
        int n = 0;
        for (GameObject* o : world->FindAllWithTag("Effect")) n += o->name == name;
        return n;
    }
};

// ---- what a hit does ---------------------------------------------------------------------------

/// A static box 2 m wide, 2 m high, 0.3 m deep, tagged `tag`, whose near face is 1 m ahead
/// of the ball.
json Target(const std::string& tag) {
    // The near face is at 1.65 - 0.15 = 1.5 m, and a ball of 0.5 m radius at the origin has 1 m to
    // travel. The box spans heights 0 to 2, so a ball flying at 1 m meets its middle.
    return {{"name", "Target"}, {"tag", tag}, {"position", V(0, 0, 1.65f)},
            {"components", {{{"type", "BoxCollider"}, {"size", V(2, 2, 0.3f)}, {"center", V(0, 1, 0)}}}}};
}

struct HitCase {
    const char* name;
    json target;
    float speed;  ///< m/s the ball flies at the target
    bool startGame = true, lose = false;
    std::vector<std::string> calls;  ///< what the stand-ins hear, in order
    const char* effect = "";         ///< the one effect spawned, if any
    bool shattered = false;
};

class BallHit : public BombFixture, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BallHit, ActsOnTheFirstMatchingTagAtTheRightSpeedOnlyWhilePlayRuns) {
    const HitCase& c = GetParam();
    json level = Level(c.startGame);
    // The level controller is the first component of the object that Level builds, and the flag is
    // written into its description before the scene is opened.
    level["components"][0]["Lose"] = c.lose;
    // The bystander stands about 14 m away, out of the ball's path, so a call naming him can only
    // come from an alert and not from a hit.
    Open(json::array({level, Player(V(0, 1, -6)), Ball(V(0, 1, 0)), c.target, Officer("Bystander", V(10, 1, 10))}));
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, c.speed});
    Step(75);  // 1.5 s: the slowest ball has 1 m to go
    EXPECT_EQ(TakeCalls(), c.calls);
    // Checks the unwanted effects as well: the named one must appear exactly once and the others
    // not at all, which also covers cases that name no effect.
    for (const char* fx : {"Spark", "Blood", "Toon"}) EXPECT_EQ(Effects(fx), std::string(fx) == c.effect ? 1 : 0) << fx;
    // Only wall cases get past this test. A shattered wall's root stays in the world, but without
    // its box and with its bricks no longer its children.
    if (GameObject* wall = At("Target"); wall && wall->CompareTag("Bricks")) {
        EXPECT_EQ(wall->GetComponent<engine::BoxCollider>() == nullptr, c.shattered);
        EXPECT_EQ(wall->transform().childCount() == 0, c.shattered);
        EXPECT_EQ(Effects("Dust"), c.shattered ? 1 : 0);
    }
}

json Armoured() {
    json o = Officer("Target", V(0, 1, 1.4f), 1);
    return o;
}
json Downed() {
    json o = Officer("Target", V(0, 1, 1.4f));
    // Index 2 is the police component in the description that Officer builds. Setting the flag
    // there means he is already down when the ball arrives.
    o["components"][2]["DeathPolice"] = true;
    return o;
}

// The order counts, since the test compares whole lists: first the hit, then the alert to each
// officer, then the haptic. An officer with armour left gives the same calls and differs only in
// the effect.
const std::vector<std::string> kKnockDown = {"Death Target from Player", "Chase Target", "Chase Bystander", "Haptic Medium"};
const std::vector<std::string> kShatter = {"Haptic Heavy", "Chase Bystander"};

// Read in groups, the rows give the gates. Walls need only that play has begun, at any speed and
// even after a loss. Officers need speed, running play and no loss, and must not be down already.
// Cages are shown to need speed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BallHit,
    ::testing::Values(
        HitCase{"WallAtSpeed", Wall("Target", V(0, 0, 1.65f)), 6, true, false, kShatter, "", true},
        // Walls have no speed threshold: a touch is enough.
        HitCase{"WallTouchedSlowly", Wall("Target", V(0, 0, 1.65f)), 1, true, false, kShatter, "", true},
        HitCase{"WallBeforePlay", Wall("Target", V(0, 0, 1.65f)), 6, false, false, {}, "", false},
        HitCase{"WallAfterTheLevelIsLost", Wall("Target", V(0, 0, 1.65f)), 6, true, true, kShatter, "", true},
        HitCase{"OfficerAtSpeed", Officer("Target", V(0, 1, 1.4f)), 7, true, false, kKnockDown, "Blood"},
        HitCase{"OfficerTooSlow", Officer("Target", V(0, 1, 1.4f)), 3, true, false, {}, ""},
        HitCase{"OfficerAfterTheLevelIsLost", Officer("Target", V(0, 1, 1.4f)), 7, true, true, {}, ""},
        HitCase{"OfficerBeforePlay", Officer("Target", V(0, 1, 1.4f)), 7, false, false, {}, ""},
        HitCase{"OfficerAlreadyDown", Downed(), 7, true, false, {}, ""},
        HitCase{"ArmouredOfficer", Armoured(), 7, true, false, kKnockDown, "Toon"},
        HitCase{"CageAtSpeed", Target("Cage"), 6, true, false, {"Haptic Medium"}, "Spark"},
        HitCase{"CageTooSlow", Target("Cage"), 3, true, false, {}, ""},
        HitCase{"SomethingElse", Target("Untagged"), 6, true, false, {}, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// The thresholds themselves, on a contact handed to the ball directly: 5 m/s counts.
struct EdgeCase {
    const char* name;
    const char* tag;
    float speed;  ///< the ball's own speed (officers) and the contact's relative speed (cages)
    int heard;    ///< calls that reach the stand-ins
};

class BallHitEdge : public BombFixture, public ::testing::WithParamInterface<EdgeCase> {};

// Real physics could change the speed slightly before contact, too much to tell 4.99 from 5. So
// the test sets the speed, runs the ball's own physics step and hands it a made-up contact.
TEST_P(BallHitEdge, FiveMetresPerSecondIsEnough) {
    const EdgeCase& c = GetParam();
    // The officer is 5 m ahead, so the ball does not touch him by itself and the calls heard come
    // from the contact made below.
    json target = std::string(c.tag) == "Police" ? Officer("Target", V(0, 1, 5)) : Target(c.tag);
    Open(json::array({Level(), Player(), Ball(V(0, 1, 0)), target}));
    Step();
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, c.speed});
    bomb().PhysicsStep();  // the speed the ball takes into the step whose contact this is
    engine::Collision hit;
    hit.gameObject = At("Target");
    // Opposite in sign to the ball's motion, so the ball must judge by the length of this vector
    // and not by its z value.
    hit.relativeVelocity = {0, 0, -c.speed};
    hit.contacts.push_back({Vec3{0, 1, 1.5f}, Vec3{0, 0, -1}, 0});
    bomb().OnCollisionEnter(hit);
    EXPECT_EQ(int(TakeCalls().size()), c.heard);
}

// An officer gives three calls here, not the four of the earlier cases, because this scene has no
// bystander to alert. A cage gives just the haptic.
INSTANTIATE_TEST_SUITE_P(Cases, BallHitEdge,
                         ::testing::Values(EdgeCase{"OfficerAtFive", "Police", 5.0f, 3},
                                           EdgeCase{"OfficerJustBelow", "Police", 4.99f, 0},
                                           EdgeCase{"CageAtFive", "Cage", 5.0f, 1},
                                           EdgeCase{"CageJustBelow", "Cage", 4.99f, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BombFixture, AnOfficerIsNotHitOnceTheEscapeHasBegunOrThePlayerHasWon) {
    for (int which = 0; which < 2; ++which) {
        // Opening the scene again in each round gives a fresh ball and player, so the flag set in
        // the first round does not carry over into the second. At 7 m/s this officer would
        // otherwise go down.
        Open(json::array({Level(), Player(), Ball(V(0, 1, 0)), Officer("Target", V(0, 1, 1.4f))}));
        if (which == 0) bomb().UnConnect = true;
        else Get<StubCharacter>("Player")->Win = true;
        Get<Rigidbody>("Ball")->SetVelocity({0, 0, 7});
        Step(30);
        EXPECT_TRUE(TakeCalls().empty()) << (which == 0 ? "released" : "won");
    }
}

TEST_F(BombFixture, APrisonPartBreaksWithoutOpeningItsPrison) {
    json part = Target("Prison_Accessories");
    // The plank is a child of the part, so it must be detached before the part is removed or it
    // would go with it. That is why it is looked up below by its bare name.
    part["children"] = {{{"name", "Plank"}, {"position", V(0, 1, 0)}}};
    part["components"].push_back({{"type", "PrisonAccessories"}, {"ClipExpload", "barrel_blast"}});
    json prison = {{"name", "Prison"}, {"components", {{{"type", "Prison"}}}}, {"children", json::array({part})}};
    Open(json::array({Level(), Player(), Ball(V(0, 1, 0)), prison, Officer("Bystander", V(10, 1, 10))}));
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, 6});
    Step(30);
    EXPECT_EQ(At("Prison/Target"), nullptr);
    EXPECT_NE(At("Plank"), nullptr) << "its piece lies loose";
    // Unlike a shattered wall, which also sends the bystander chasing, a broken part gives the
    // haptic alone.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Haptic Heavy"}) << "no prison opened, no officer alerted";
}

TEST_F(BombFixture, ADoorBurstsOpenAwayFromThePlayerOnTheFirstTouchOnly) {
    json door = Target("Door");
    // A kinematic body is not moved by contacts, so the door stays put until the ball's touch
    // switches that off.
    door["components"].push_back({{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}, {"mass", 1}});
    Open(json::array({Level(), Player(V(0, 1, -6)), Ball(V(0, 1, 0)), door}));
    // 3 m/s is below what officers and cages need, which shows that a door has no such threshold.
    // In 0.6 s the ball covers 1.8 m, well over the 1 m gap.
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, 3});
    Step(30);
    auto* body = Get<Rigidbody>("Target");
    EXPECT_FALSE(body->isKinematic);
    // Losing the tag is what makes this a one-time event, since a later touch no longer finds a
    // door.
    EXPECT_EQ(At("Target")->tag, "Untagged");
    EXPECT_GT(body->velocity().z, 0.5f) << "pushed away from the player";
}

// ---- settling ----------------------------------------------------------------------------------

struct SettleCase {
    const char* name;
    float dropFrom;      ///< m above its resting height
    bool freezRotation;
};

class BallSettles : public BombFixture, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(BallSettles, OnceItStopsFallingItsHeightIsHeldAndThePlayerLearnsItsOffset) {
    const SettleCase& c = GetParam();
    // At x = 2 the ball is off to the player's side, so the offset checked at the end has two
    // different parts that cannot be mixed up.
    json ball = Ball(V(2, 0.5f + c.dropFrom, 0), true);
    ball["components"][3]["FreezRotation"] = c.freezRotation;
    Open(json::array({physics_test::Floor(), Level(), Player(V(0, 1, -3)), ball}));
    auto* rb = Get<Rigidbody>("Ball");
    Step();
    EXPECT_EQ((rb->constraints & (RC::FreezeRotationX | RC::FreezeRotationZ)) != 0, c.freezRotation) << "from the start";
    EXPECT_EQ(rb->constraints & RC::FreezePositionY, 0);
    Step(8);  // 0.18 s: past the wait, but a dropped ball is still falling
    // Nine steps make 0.18 s. A resting ball is held by then, but one dropped from 3 m needs about
    // 0.78 s to land and must not be frozen in the air.
    EXPECT_EQ((rb->constraints & RC::FreezePositionY) != 0, c.dropFrom == 0);
    Step(100);
    EXPECT_NE(rb->constraints & RC::FreezePositionY, 0);
    EXPECT_FALSE(bomb().StopVelocity);
    EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.05f);
    // The player stands at (0, 1, -3) and the ball at x 2, z 0, which gives an offset of 2 and 3.
    // The height is not checked.
    const Vec3 offset = At("Player/PointChildBall")->transform().localPosition();
    EXPECT_NEAR(offset.x, 2, 0.05f);
    EXPECT_NEAR(offset.z, 3, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BallSettles,
                         ::testing::Values(SettleCase{"Resting", 0, false}, SettleCase{"RestingNoTilt", 0, true},
                                           SettleCase{"DroppedFromThreeMetres", 3, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- letting go ----------------------------------------------------------------------------------

TEST_F(BombFixture, LettingGoGivesConnectABodyAndItsBoxAndTurnsTheObstacleOn) {
    json ball = Ball(V(0, 1, 0));
    // The obstacle starts disabled, so finding it enabled later is the work of UnConnectRope.
    ball["components"].push_back({{"type", "NavMeshObstacle"}, {"enabled", false}});
    Open(json::array({Level(), Player(), ball}));
    Step();
    bomb().UnConnectRope();
    GameObject* connect = At("Connect");
    ASSERT_NE(connect, nullptr) << "Connect is a root now";
    EXPECT_EQ(connect->transform().parent(), nullptr);
    EXPECT_NE(connect->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(connect->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(Get<engine::NavMeshObstacle>("Ball")->enabled());
    // The ball's centre is at 1 m and Connect sits 0.5 m above it, so detaching must keep the
    // world position. No step runs after the release, so the new body has not begun to fall.
    EXPECT_NEAR(connect->transform().position().y, 1.5f, 1e-4f) << "where it was on the ball";
}

}  // namespace
}  // namespace player_test

// An officer patrols between the level's patrol points, lies knocked down on layer 12 for the
// level's getting-up time, and catches a player he chases within 1.5 m of ground distance,
// calling the player's YouLose once.
#include <cstdlib>
#include <filesystem>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "tests/opponents/PoliceFixture.h"

namespace police_test {
namespace {

class Officers : public PoliceFixture {};

// The player stands 20 m away and the suspicion mask is 0, so nothing should draw the officer off
// his route. At 0.02 s a frame, the loop allows 30 s for reaching both points.
TEST_F(Officers, PatrolBetweenThePatrolPoints) {
    const engine::Vec3 a{-6, 0, 0}, b{6, 0, 0};
    Open({Ground(), Level(), Player(V(0, 0, -15)), PatrolPoints({V(a.x, a.y, a.z), V(b.x, b.y, b.z)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    ASSERT_EQ(p->PointPatrol.size(), 2u);
    bool reached[2] = {false, false};
    for (int i = 0; i < 1500 && !(reached[0] && reached[1]); ++i) {
        Step();
        const engine::Vec3 at = PositionOf("Officer");
        // Or-assignment keeps a point marked as reached after he has walked away from it.
        reached[0] |= engine::Distance(at, a) < 1.2f;
        reached[1] |= engine::Distance(at, b) < 1.2f;
        // The target is expected at the officer's own height, not the patrol point's, and is
        // checked on every frame.
        ASSERT_TRUE(engine::Distance(p->CurrentPoint, {a.x, at.y, a.z}) < 1e-3f || engine::Distance(p->CurrentPoint, {b.x, at.y, b.z}) < 1e-3f);
    }
    EXPECT_TRUE(reached[0]);
    EXPECT_TRUE(reached[1]);
    EXPECT_FALSE(p->Chase);
    EXPECT_EQ(StubCharacter::youLose, 0);
}

// The preference picks the entry of the getting-up table: 1 selects 1 s out of {9, 1}. Entry 0
// would keep him down for 9 s and fail the timing checks below.
TEST_F(Officers, KnockedDownOnLayerTwelveAndGetUpAfterTheLevelsTime) {
    engine::Prefs().SetInt("LengthDataPolice", 1);
    // The stored count may already be above zero, so only its increase is checked.
    const int knocked = engine::Prefs().GetInt("Length_MissionPanel02", 0);
    Open({Ground(), Level({9, 1}), Player(V(0, 0, -15)), PatrolPoints({V(-6, 0, 0), V(6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    // Starting a chase first gives Death something to cancel; otherwise the Chase check below
    // would prove nothing.
    p->ChaseCharacter();
    Step();
    p->Death(&At("Player")->transform());
    EXPECT_TRUE(p->DeathPolice);
    EXPECT_TRUE(p->StopSearch);
    EXPECT_FALSE(p->Chase);
    EXPECT_EQ(At("Officer")->layer(), 12);
    EXPECT_TRUE(At("Officer/Stars")->activeSelf());
    EXPECT_FALSE(At("Officer/Radar")->activeSelf());
    EXPECT_FALSE(Get<engine::CapsuleCollider>("Officer/Standing")->enabled());
    EXPECT_TRUE(Get<engine::CapsuleCollider>("Officer/Lying")->enabled());
    EXPECT_FALSE(Get<engine::Rigidbody>("Officer")->isKinematic);
    EXPECT_EQ(engine::Prefs().GetInt("Length_MissionPanel02", 0), knocked + 1);
    // Table entry 1 is 1 s: still down just before, getting up after it, on his feet 2 s later.
    Step(45);
    // 45 frames are 0.9 s, just short of the 1 s entry.
    EXPECT_TRUE(Get<engine::Rigidbody>("Officer")->isKinematic == false);
    // Now 55 frames, or 1.1 s: the body and capsules are back to standing, while DeathPolice stays
    // set until he has finished getting up.
    Step(10);
    EXPECT_TRUE(Get<engine::Rigidbody>("Officer")->isKinematic);
    EXPECT_TRUE(Get<engine::CapsuleCollider>("Officer/Standing")->enabled());
    EXPECT_FALSE(Get<engine::CapsuleCollider>("Officer/Lying")->enabled());
    EXPECT_FALSE(At("Officer/Stars")->activeSelf());
    EXPECT_TRUE(p->DeathPolice);
    // 160 frames in all make 3.2 s, past the 1 s down plus 2 s getting up.
    Step(105);
    EXPECT_FALSE(p->DeathPolice);
    EXPECT_FALSE(p->StopSearch);
    EXPECT_EQ(At("Officer")->layer(), 13);
    EXPECT_NEAR(PositionOf("Officer").y, 0, 1e-3f);
    EXPECT_TRUE(At("Officer/Radar")->activeSelf());
    // Preferences are global and would carry the value into later tests.
    engine::Prefs().SetInt("LengthDataPolice", 0);
}

// Index 7 is past a table of two, so the last entry, 1 s, applies and he is up within 3.2 s.
// Falling back to the first entry would take 9 s and fail.
TEST_F(Officers, GetUpAfterTheTablesLastTimeOnceTheLevelCounterIsPastIt) {
    engine::Prefs().SetInt("LengthDataPolice", 7);
    Open({Ground(), Level({9, 1}), Player(V(0, 0, -15)), PatrolPoints({V(-6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    Officer()->Death({});
    Step(160);
    EXPECT_FALSE(Officer()->DeathPolice);
    EXPECT_EQ(At("Officer")->layer(), 13);
    engine::Prefs().SetInt("LengthDataPolice", 0);
}

// The table's 1 s would have him up after 3 s; still lying after 200 frames, or 4 s, shows that
// SceneGuide holds him down.
TEST_F(Officers, StayDownInTheTutorial) {
    Open({Ground(), Level({1}), Player(V(0, 0, -15)), PatrolPoints({V(-6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    Get<StubLevel>("Level")->SceneGuide = true;
    Officer()->Death({});
    Step(200);
    EXPECT_TRUE(Officer()->DeathPolice);
    EXPECT_EQ(At("Officer")->layer(), 12);
}

TEST_F(Officers, ChasingOfficerCatchesThePlayerOnceByGroundDistance) {
    // The player stands 1 m up on a step: the catch is measured in the ground plane.
    Open({Ground(), Level(), Player(V(8, 1, 5)), PatrolPoints({V(-6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    p->ChaseCharacter();
    EXPECT_TRUE(p->Chase);
    EXPECT_FALSE(At("Officer/Radar")->activeSelf());
    // Stops at the first catch, so the position read below is the one at which it happened.
    for (int i = 0; i < 500 && StubCharacter::youLose == 0; ++i) Step();
    EXPECT_EQ(StubCharacter::youLose, 1);
    engine::Vec3 at = PositionOf("Officer");
    // Heights are dropped from both points. With the 1 m step counted, he would have to come
    // within about 1.12 m on the ground to be 1.5 m away. The extra 0.1 m equals one frame of
    // running at 5 m/s.
    EXPECT_LE(engine::Distance({at.x, 0, at.z}, {8, 0, 5}), 1.6f);
    EXPECT_TRUE(p->StopSearch);
    Step(300);  // celebration, then back to patrol; the caught player is not caught again
    EXPECT_EQ(StubCharacter::youLose, 1);
    EXPECT_FALSE(p->Chase);
}

// Wasted stands for a player already caught, and makes Death do nothing. With the flag cleared,
// the same call knocks the officer down, and from that state ChaseCharacter must not start a
// chase.
TEST_F(Officers, HitsOnAKnockedDownOfficerOrAfterTheCatchAreIgnored) {
    Open({Ground(), Level(), Player(V(0, 0, -15)), PatrolPoints({V(-6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    Get<StubCharacter>("Player")->Wasted = true;
    p->Death({});
    EXPECT_FALSE(p->DeathPolice);
    Get<StubCharacter>("Player")->Wasted = false;
    p->Death({});
    p->ChaseCharacter();
    EXPECT_FALSE(p->Chase);
}

// Sensing takes three things here: a collider on the player, his layer 8 matching the mask bit 1
// << 8, and a distance of 2 m, inside the 3 m suspicion radius.
TEST_F(Officers, WalkToWhereTheyFirstSensedThePlayerThenPatrolAgain) {
    json player = Player(V(2, 0, 5));
    player["layer"] = 8;
    player["components"].push_back({{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.7}, {"center", V(0, 0.85f, 0)}});
    Open({Ground(), Level(), player, PatrolPoints({V(-8, 0, 12)}), OfficerAt(V(0, 0, 5), 1 << 8)});
    BeginPlay();
    opponents::Police* p = Officer();
    Step(2);
    ASSERT_TRUE(p->Suspicion);
    EXPECT_NEAR(p->CurrentSuspicionPoint.x, 2, 1e-3f);
    EXPECT_NEAR(p->CurrentSuspicionPoint.z, 5, 1e-3f);
    // He goes where the player was, not where the player goes.
    At("Player")->transform().SetPosition({15, 0, -15});
    for (int i = 0; i < 300 && p->Suspicion; ++i) Step();
    EXPECT_FALSE(p->Suspicion);
    EXPECT_FALSE(p->Chase);
    // The scene has a single patrol point, at x = -8, so this target means he has gone back to
    // patrolling.
    EXPECT_NEAR(p->CurrentPoint.x, -8, 1e-3f);
}

// Patrol point and player lie in opposite directions along z, so movement toward smaller z can
// only be pursuit.
TEST_F(Officers, RunAfterThePlayerOnceTheEscapeBeginsEvenAfterLyingDown) {
    Open({Ground(), Level({1}), Player(V(0, 0, -10)), PatrolPoints({V(-6, 0, 12)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    p->Death({});
    p->FollowVehicles();
    EXPECT_TRUE(p->FollowVehicle);
    EXPECT_TRUE(p->StopSearch) << "he joins only once he is up again";
    // An ordinary knock-down keeps this capsule enabled for the table's time; FollowVehicles
    // switches it off at once.
    EXPECT_FALSE(Get<engine::CapsuleCollider>("Officer/Lying")->enabled());
    Step(160);  // 1 s down, 2 s getting up
    EXPECT_FALSE(p->DeathPolice);
    EXPECT_FALSE(At("Officer/Radar")->activeSelf());
    EXPECT_FLOAT_EQ(Get<engine::NavMeshAgent>("Officer")->speed, 5);
    const float before = PositionOf("Officer").z;
    // 25 frames are 0.5 s, or up to 2.5 m at the running speed of 5; asking for 1 m leaves room
    // for acceleration.
    Step(25);
    EXPECT_LT(PositionOf("Officer").z, before - 1) << "toward the player";
}

// The two outcomes of hiding from a chase: a plainly hidden player is dropped at once, while one
// in disguise first leaves the officer confused, with Chase still set.
struct HiddenCase {
    const char* name;
    bool disguised;        ///< the player wears the police outfit
    bool confusedAtOnce;   ///< the officer stops with the exclamation mark
};

class HiddenPlayer : public PoliceFixture, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenPlayer, ChasingOfficerGivesUpAtOnceOrAfterBeingConfusedForFourAndAHalfSeconds) {
    const HiddenCase& c = GetParam();
    Open({Ground(), Level(), Player(V(8, 0, 5)), PatrolPoints({V(-6, 0, 0)}), OfficerAt(V(0, 0, 5))});
    BeginPlay();
    opponents::Police* p = Officer();
    p->ChaseCharacter();
    // Two frames of running cover at most 0.2 m of the 8 m between them, so the player hides well
    // before a catch.
    Step(2);
    auto* player = Get<StubCharacter>("Player");
    player->InvisibleFromPolice = true;
    player->ModePolice = c.disguised;
    Step(2);
    EXPECT_EQ(p->Confused, c.confusedAtOnce);
    EXPECT_EQ(p->Chase, c.confusedAtOnce);
    EXPECT_EQ(At("Officer/Mark")->activeSelf(), c.confusedAtOnce);
    // With the two frames before it this makes 222 frames, or 4.44 s, just under the 4.5 s limit;
    // the 15 that follow bring it to 4.74 s.
    Step(220);  // 4.4 s
    EXPECT_EQ(p->Confused, c.confusedAtOnce);
    Step(15);
    EXPECT_FALSE(p->Confused);
    EXPECT_FALSE(p->Chase);
    EXPECT_FALSE(At("Officer/Mark")->activeSelf());
    EXPECT_TRUE(At("Officer/Radar")->activeSelf()) << "back on patrol";
    EXPECT_EQ(StubCharacter::youLose, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenPlayer,
                         ::testing::Values(HiddenCase{"Plain", false, false}, HiddenCase{"Disguised", true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

/// The game's own officer template (content/templates/officers) in the same yard.
class OfficerTemplate : public PoliceFixture {
public:
    // The base must run first, because the copies go into its project folder and a recursive copy
    // creates the target folder but not that folder's parents. A missing source folder throws,
    // which fails the test before any scene is opened.
    void SetUp() override {
        PoliceFixture::SetUp();
        // ctest names the content folder; run by hand, the one beside this source tree.
        const char* env = std::getenv("CHAINBREAK_CONTENT");
        // Two levels up from tests/opponents is the root of the source tree, where content lies.
        const std::filesystem::path content =
            env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "content";
        std::filesystem::copy(content / "templates" / "officers", dir / "templates" / "officers",
                              std::filesystem::copy_options::recursive);
        for (const char* folder : {"looks", "animators"})
            std::filesystem::copy(content / folder, dir / folder, std::filesystem::copy_options::recursive);
    }
};

// The patrol point at z = 12 keeps him facing away from the player at z = -10. Moving the player
// to z = 3 puts him in front, beyond the 1.5 m catch distance, so the chase has to come from
// sight. The added body and capsule give the field-of-view trigger something to detect.
TEST_F(OfficerTemplate, SeesThePlayerWalkingIntoHisFieldOfViewAndChases) {
    json player = Player(V(0, 0, -10));
    player["components"].push_back({{"type", "Rigidbody"}, {"isKinematic", true}});
    player["components"].push_back({{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.7}, {"center", V(0, 0.85f, 0)}});
    Open({Ground(), Level(), player, PatrolPoints({V(0, 0, 12)}),
          {{"name", "Officer"}, {"template", "Police"}, {"position", V(0, 0, 0)}}});
    BeginPlay();
    opponents::Police* p = Officer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(At("Officer")->layer(), 13);
    Step(5);
    EXPECT_FALSE(p->Chase) << "the player is behind him";
    At("Player")->transform().SetPosition({0, 0, 3});
    // A few frames let physics report the overlap after the player is moved.
    Step(3);
    EXPECT_TRUE(p->Chase);
    EXPECT_FALSE(At("Officer/Radar")->activeSelf());
}

}  // namespace
}  // namespace police_test

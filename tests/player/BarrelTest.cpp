// Explosive barrels: what bursts them, what a burst does (staves, blast, camera shake,
// mission counter), what the growing blast breaks and whom it knocks down, and the staves
// shrinking away with their bodies.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/prefs/Prefs.h"
#include "player/Barrel.h"
#include "player/Bricks.h"
#include "player/TNT.h"
#include "player/TNTDebris.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

/// The camera rig as the barrel reaches it.
class StubCamera : public engine::Component {
public:
    // Logging the call instead of moving a camera lets a test count the shakes through TakeCalls.
    // Describe publishes the method as an op under the same string.
    void ShowShake() { Calls().push_back("ShowShake"); }
    static void Describe(engine::TypeInfo<StubCamera>& t) { t.Op("ShowShake", &StubCamera::ShowShake); }
};

/// A barrel at `at` (its base): a static 0.8 m box, four staves 0.9 long around its axis.
json BarrelAt(const std::string& name, json at, float force = 3) {
    // The staves get a renderer and nothing else, so a collider, body or debris component found on
    // one later was put there by the burst.
    json staves = json::array();
    for (int i = 0; i < 4; ++i) {
        // A quarter turn in radians per stave. For i = 1 the position is x 0.3, z about 0, and the
        // matching 90 degree yaw turns the thin 0.05 m side away from the axis. The centre at 0.45
        // m is half the 0.9 m height, so the staves stand on the barrel's base.
        const float a = float(i) * 1.5707963f;
        staves.push_back({{"name", "Stave " + std::to_string(i)},
                          {"position", V(0.3f * std::sin(a), 0.45f, 0.3f * std::cos(a))},
                          {"rotation", V(0, float(i) * 90, 0)},
                          {"scale", V(0.3f, 0.9f, 0.05f)},
                          {"components", {{{"type", "MeshRenderer"}}}}});
    }
    // Keep the order of the components: a test below reaches the Barrel entry as components[1] to
    // take its TNT away. There is no Rigidbody here, so removing a barrel does not lower the body
    // count that the tests compare.
    return {{"name", name}, {"tag", "Barrel"}, {"position", at},
            {"components",
             {{{"type", "BoxCollider"}, {"size", V(0.8f, 0.9f, 0.8f)}, {"center", V(0, 0.45f, 0)}},
              {{"type", "Barrel"}, {"TNT", "Blast"}, {"FX_Broken", "Flame"}, {"Force", force}}}},
            {"children", staves}};
}

/// The level controller of a yard with no player in it.
json NoPlayerLevel() { return Level(true, 0, ""); }

// The type string means StubCamera only because the fixture's SetUp registers it under that name,
// so a scene with this object has to be opened after SetUp. Tests that leave it out run without a
// camera rig.
json Camera() {
    return {{"name", "Camera"}, {"tag", "MainCamera"}, {"position", V(0, 10, -10)}, {"components", {{{"type", "MainCamera"}}}}};
}

// Shared ground for the barrel tests. SetUp writes the effect and blast templates and resets the
// mission prefs; a test may then change either, and only afterwards opens its scene and bursts a
// barrel.
class BarrelFixture : public PlayerFixture {
public:
    void SetUp() override {
        PlayerFixture::SetUp();
        engine::Types().Register<StubCamera>("MainCamera");
        // The names must match those that BarrelAt and Blast refer to, and the shared tag is what
        // Effects searches by. An effect without the tag would be counted as absent.
        for (const char* fx : {"Flame", "Blood", "Fireball", "Smoke"}) Template(fx, {{"name", fx}, {"tag", "Effect"}});
        Blast(5);
        // Both prefs are set to known values here because other tests write them, and a value left
        // behind would change what a burst adds to the counter.
        engine::Prefs().SetInt("LengthOfMissions", 0);
        engine::Prefs().SetInt("Length_MissionPanel03", 0);
    }
    /// The blast template with a full radius of `range` metres.
    void Blast(float range) {
        // Calling this again before the burst replaces the template that SetUp made, which is how
        // a test gets another radius, such as 0 for a blast that does not grow.
        json tnt = {{"type", "TNT"},
                    {"RangeRadius", range},
                    {"FX_Blood", "Blood"},
                    {"FX_Explosion_Barrel", "Fireball"},
                    {"EffectSmokeTNT", "Smoke"},
                    {"ClipTNT", "barrel_blast"},
                    {"ClipWalls", "wall_shatter"}};
        json audio = {{"type", "AudioSource"}};
        Template("Blast", {{"name", "Blast"}, {"components", json::array({audio, tnt})}});
    }
    // Narrows the tagged objects down by name, with each match adding 1 through the bool. Effects
    // parented to something else, such as a stave's flame, are meant to be counted too.
    int Effects(const std::string& name) {
        int n = 0;
        for (GameObject* o : world->FindAllWithTag("Effect")) n += o->name == name;
        return n;
    }
    // Counts debris components, not objects named Stave. The staves of a barrel that is still
    // whole have none, so they do not show up here.
    int Staves() { return int(world->FindObjectsOfType<player::TNTDebris>().size()); }
    player::TNT* TheBlast() { return world->FindObjectOfType<player::TNT>(); }
    // Whole means that the root still has its box and all eight bricks are still its children. The
    // count fits only walls of the default size; a missing wall gives false, not a crash.
    bool Whole(const std::string& wall) {
        GameObject* w = At(wall);
        return w && w->GetComponent<engine::BoxCollider>() && w->transform().childCount() == 8;
    }
};

// ---- what bursts a barrel ----------------------------------------------------------------------

struct TouchCase {
    const char* name;
    const char* tag;  ///< of the body that runs into the barrel
    float speed;      ///< m/s
    bool bursts;
};

class BarrelTouched : public BarrelFixture, public ::testing::WithParamInterface<TouchCase> {};

// The mover really flies into the barrel, so this covers the contact path, while most later tests
// call ShowTNT directly.
TEST_P(BarrelTouched, BurstsOnTheBallOrThePlayerAtAnySpeedAndNothingElse) {
    const TouchCase& c = GetParam();
    // Without gravity the ball stays at 0.5 m, within the barrel's 0.9 m height, though the scene
    // has no floor. At 0.6 m/s it covers 1.2 m in the 2 s given, just more than the gap.
    json mover = physics_test::Ball("Mover", V(0, 0.5f, -2), {{"useGravity", false}, {"mass", 5}});
    mover["tag"] = c.tag;
    Open(json::array({NoPlayerLevel(), Camera(), BarrelAt("Barrel", V(0, 0, 0)), mover}));
    Get<Rigidbody>("Mover")->SetVelocity({0, 0, c.speed});
    Step(100);  // 2 s: the slowest mover has 1.1 m to go
    EXPECT_EQ(At("Barrel") == nullptr, c.bursts);
    EXPECT_EQ(TheBlast() != nullptr, c.bursts);
    EXPECT_EQ(CountOf(TakeCalls(), "ShowShake"), c.bursts ? 1 : 0);
}

// Fast movers with the wrong tag and a very slow one with the right tag together show that the tag
// decides and the speed does not.
INSTANTIATE_TEST_SUITE_P(Cases, BarrelTouched,
                         ::testing::Values(TouchCase{"BallFast", "Bomb", 8, true}, TouchCase{"BallCreeping", "Bomb", 0.6f, true},
                                           TouchCase{"Player", "Character", 2, true},
                                           TouchCase{"FlyingDebris", "Untagged", 8, false},
                                           TouchCase{"Officer", "Police", 8, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the burst ---------------------------------------------------------------------------------

TEST_F(BarrelFixture, ABurstSpawnsTheBlastAboveItAndSendsEveryStaveFlyingOnItsOwnLightBody) {
    Open(json::array({NoPlayerLevel(), Camera(), BarrelAt("Barrel", V(2, 0, 3))}));
    // Taken after the scene is open and before the burst, so the later difference is due to the
    // staves alone.
    const int bodiesBefore = Bodies();
    Get<player::Barrel>("Barrel")->ShowTNT();
    Get<player::Barrel>("Barrel")->ShowTNT();  // a second call in the same frame changes nothing
    ASSERT_NE(TheBlast(), nullptr);
    // The blast is there at once, before any step, 1 m above the barrel's base at (2, 0, 3). The
    // barrel itself is checked only after the step.
    EXPECT_EQ(TheBlast()->transform().position(), (Vec3{2, 1, 3}));
    EXPECT_EQ(int(world->FindObjectsOfType<player::TNT>().size()), 1);
    Step();
    EXPECT_EQ(At("Barrel"), nullptr);
    EXPECT_EQ(Staves(), 4);
    EXPECT_EQ(Bodies(), bodiesBefore + 4);
    for (player::TNTDebris* d : world->FindObjectsOfType<player::TNTDebris>()) {
        GameObject& s = d->gameObject();
        // A stave has to leave the barrel before the barrel is destroyed, or it would be removed
        // along with its parent.
        EXPECT_EQ(s.transform().parent(), nullptr) << s.name;
        auto* rb = s.GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr) << s.name;
        EXPECT_FLOAT_EQ(rb->mass, 0.01f);
        EXPECT_NE(s.GetComponent<engine::BoxCollider>(), nullptr) << s.name << ": a box-drawn stave's hull is its box";
        // Away from the barrel's base at 2 × Force = 6 m/s, plus 4 m/s of lift and a step of gravity.
        const Vec3 out = s.transform().position() - Vec3{2, 0, 3};
        // Lift is 4 - 9.81 × 0.02, about 3.80 m/s. Taking it off leaves the outward push, whose
        // length should be 6. That push also points upward, as the stave's centre lies above the
        // base it is measured from, so the full length is compared and not just the horizontal
        // part.
        const Vec3 v = rb->velocity();
        const Vec3 lift{0, 4 - 9.81f * 0.02f, 0};
        EXPECT_NEAR((v - lift).length(), 6, 0.3f) << s.name;
        EXPECT_GT(Dot(v - lift, out), 0) << s.name << " flies outward";
        // An assertion that stops the test, because the next line reads the first child and would
        // run past the end if there were none.
        ASSERT_EQ(s.transform().childCount(), 1) << "its flame rides along";
        EXPECT_EQ(s.transform().children()[0]->name, "Flame");
    }
    EXPECT_EQ(Effects("Fireball"), 1);
    EXPECT_EQ(Effects("Smoke"), 1);
    // Comparing the whole list, not just a count, also shows that a burst with no wall or officer
    // near gives no haptic and alerts nobody.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ShowShake"});
}

TEST_F(BarrelFixture, AStaveDrawnAsAConvexShapeFliesOnThatHull) {
    json barrel = BarrelAt("Barrel", V(0, 0, 0));
    const json hull = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)};
    // Only the first stave gets the four-point convex mesh. The others keep the plain renderer, so
    // one burst shows both kinds of hull side by side.
    barrel["children"][0]["components"][0] = {{"type", "MeshRenderer"}, {"mesh", "convex"}, {"points", hull}};
    Open(json::array({NoPlayerLevel(), barrel}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step();
    auto* shape = Get<engine::MeshCollider>("Stave 0");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->points.size(), 4u);
    EXPECT_EQ(Get<engine::BoxCollider>("Stave 0"), nullptr);
    EXPECT_NE(Get<engine::BoxCollider>("Stave 1"), nullptr);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // error list.
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

TEST_F(BarrelFixture, ABurstWithoutACameraRigOrBlastStillSendsTheStavesFlying) {
    json barrel = BarrelAt("Barrel", V(0, 0, 0));
    // With the key gone the barrel has no blast to spawn, and the scene has no camera either. The
    // burst must get past both gaps without logging an error and still free its staves.
    barrel["components"][1].erase("TNT");
    Open(json::array({NoPlayerLevel(), barrel}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step();
    EXPECT_EQ(At("Barrel"), nullptr);
    EXPECT_EQ(Staves(), 4);
    EXPECT_EQ(TheBlast(), nullptr);
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

struct MissionCase {
    int missionSet;  ///< "LengthOfMissions"
    int added;       ///< to "Length_MissionPanel03" per burst
};

class BarrelMission : public BarrelFixture, public ::testing::WithParamInterface<MissionCase> {};

// Two barrels burst from a starting value of 3, so the counter must add to what is there and do so
// per barrel: with set 1 it ends at 3 + 2 × 1 = 5, with the other sets it stays 3.
TEST_P(BarrelMission, OnlyTheSecondMissionSetCountsBarrels) {
    engine::Prefs().SetInt("LengthOfMissions", GetParam().missionSet);
    engine::Prefs().SetInt("Length_MissionPanel03", 3);
    Open(json::array({NoPlayerLevel(), BarrelAt("A", V(-5, 0, 0)), BarrelAt("B", V(5, 0, 0))}));
    Get<player::Barrel>("A")->ShowTNT();
    Get<player::Barrel>("B")->ShowTNT();
    Step();
    EXPECT_EQ(engine::Prefs().GetInt("Length_MissionPanel03"), 3 + 2 * GetParam().added);
}

// Sets 0 and 2 lie on either side of 1, so a test for "at least 1" in the barrel would fail here.
INSTANTIATE_TEST_SUITE_P(Cases, BarrelMission, ::testing::Values(MissionCase{0, 0}, MissionCase{1, 1}, MissionCase{2, 0}));

// ---- the staves shrink away --------------------------------------------------------------------

TEST_F(BarrelFixture, StavesShrinkToNothingAndAreRemovedWithTheirBodiesAfterTheirTime) {
    Blast(0);  // no blast growth: only the staves
    Open(json::array({physics_test::Floor(), NoPlayerLevel(), BarrelAt("Barrel", V(0, 0, 0))}));
    // The floor keeps the staves from falling without end, and this count is what the world must
    // return to once they are gone.
    const int bodiesBefore = Bodies();
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step();
    ASSERT_EQ(Staves(), 4);
    // Scale (0.3, 0.9, 0.05) has length 0.95: it shrinks at 1 per second.
    Step(35);  // 0.72 s
    EXPECT_EQ(Staves(), 4);
    for (player::TNTDebris* d : world->FindObjectsOfType<player::TNTDebris>()) {
        const float len = d->transform().localScale().length();
        // After 36 steps of 0.02 s the length should be 0.95 - 0.72 = 0.23. The tolerance of 0.03
        // allows for one step more or less of shrinking.
        EXPECT_NEAR(len, 0.95f - 0.72f, 0.03f);
    }
    // 51 steps make 1.02 s, past the 0.95 s that a stave of this size lasts.
    Step(15);  // 1.02 s
    EXPECT_EQ(Staves(), 0);
    EXPECT_EQ(Bodies(), bodiesBefore) << "no stave body is left behind";
    EXPECT_EQ(Effects("Flame"), 0) << "their effects go with them";
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

// ---- the blast ---------------------------------------------------------------------------------

TEST_F(BarrelFixture, TheBlastShattersAWallInRangeAndLeavesOneOutOfRangeWhole) {
    // The 5 m radius falls between the walls at 3 m and 7 m, so one blast shows both outcomes.
    Open(json::array({NoPlayerLevel(), BarrelAt("Barrel", V(0, 0, 0)), Wall("Near", V(0, 0, 3)), Wall("Far", V(0, 0, 7))}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);  // 0.2 s: the 5 m blast is spent
    // The blast object outlives its growth, so its final state can still be read here. Growth took
    // 5 / 50 = 0.1 s, half of the time stepped.
    EXPECT_FALSE(TheBlast()->GrowUPRadius);
    EXPECT_FLOAT_EQ(TheBlast()->Radius, 5);
    EXPECT_FALSE(Whole("Near"));
    EXPECT_TRUE(Whole("Far"));
    // Near's eight bricks fly at 10 × its push: 40 m/s away from the blast.
    int fast = 0;
    // Bricks without a body are passed over. The bar of 20 m/s is half the expected speed, which
    // leaves room for bricks slowed by hitting each other, and one fast brick is enough.
    for (player::Bricks* b : world->FindObjectsOfType<player::Bricks>())
        if (auto* rb = b->GetComponent<Rigidbody>()) fast += rb->velocity().length() > 20;
    EXPECT_GE(fast, 1);
    const auto calls = TakeCalls();
    EXPECT_EQ(CountOf(calls, "Haptic Heavy"), 1) << "one wall, shattered once";
    EXPECT_TRUE(TheBlast()->StopShotClip);
}

TEST_F(BarrelFixture, TheBlastKnocksAnOfficerAwayAlertsEveryOfficerAndLeavesTheNextBarrelAndThePlayerAlone) {
    // Officer, player and neighbouring barrel all stand within 2 m of the blast, so what spares
    // the last two is not distance. The far officer is about 28 m away, which separates being hit
    // from being alerted.
    Open(json::array({Level(), Camera(), Player(V(0, 1, -2)), BarrelAt("Barrel", V(0, 0, 0)),
                      BarrelAt("Neighbour", V(1.5f, 0, 0)), Officer("Officer", V(-2, 1, 0)),
                      Officer("Far Officer", V(20, 1, 20))}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);
    const auto calls = TakeCalls();
    EXPECT_EQ(CountOf(calls, "Death Officer from Blast"), 1);
    EXPECT_EQ(CountOf(calls, "Death Far Officer"), 0);
    EXPECT_EQ(CountOf(calls, "Chase Officer"), 1);
    EXPECT_EQ(CountOf(calls, "Chase Far Officer"), 1);
    EXPECT_EQ(CountOf(calls, "Haptic Medium"), 1);
    EXPECT_EQ(Effects("Blood"), 1);
    ASSERT_NE(At("Neighbour"), nullptr) << "a blast does not burst another barrel";
    // The four children still in place show that the neighbour is intact, not merely present.
    EXPECT_EQ(At("Neighbour")->transform().childCount(), 4);
    EXPECT_EQ(CountOf(calls, "ShowShake"), 1) << "only the barrel that burst shakes the camera";
    EXPECT_NE(At("Player"), nullptr);
}

TEST_F(BarrelFixture, AnOfficerWhoseCapsulesHangOnChildObjectsTakesOneHitAFrameForAllOfThem) {
    // As the officer template has it: the body and the tag on the officer, a standing and a
    // lying capsule on untagged children. Five frames of growth, both capsules inside from
    // the first: five hits, not ten.
    json officer = Officer("Officer", V(-1.2f, 1, 0), 5);
    // Dropping the second component leaves the officer to be found through the capsules on his
    // children. The nearer edge of the standing one is at 1.2 - 0.3 = 0.9 m, inside the 1 m that
    // the blast reaches in its first frame.
    officer["components"].erase(1);
    officer["children"] = {{{"name", "Standing"}, {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}}}}},
                           {{"name", "Lying"}, {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"direction", "Z"}}}}}};
    Open(json::array({NoPlayerLevel(), BarrelAt("Barrel", V(0, 0, 0)), officer}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);
    EXPECT_EQ(CountOf(TakeCalls(), "Death Officer"), 5);
    // Five hits use up exactly the five armour steps and leave him standing. If each capsule
    // counted, the sixth hit would have put him down.
    EXPECT_EQ(Get<StubPolice>("Officer")->Health, 0);
    EXPECT_FALSE(Get<StubPolice>("Officer")->DeathPolice);
}

TEST_F(BarrelFixture, AnArmouredOfficerTakesOneHitOnEachFrameOfTheGrowthUntilHeIsDown) {
    // 5 m at 50 m/s in 0.02 s frames: five frames of growth, the officer inside from the first.
    Open(json::array({NoPlayerLevel(), BarrelAt("Barrel", V(0, 0, 0)), Officer("Officer", V(0, 1, 0.9f), 3)}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);
    const auto calls = TakeCalls();
    // Health goes 3, 2, 1, 0 over three hits and the fourth knocks him down. The fifth frame of
    // growth still reaches him but must not count, as he is already down.
    EXPECT_EQ(CountOf(calls, "Death Officer"), 4) << "three armour steps, then down; then skipped";
    EXPECT_TRUE(Get<StubPolice>("Officer")->DeathPolice);
    EXPECT_EQ(Effects("Blood"), 2) << "once at Health 0 after a hit, and at the knock-down";
}

struct HiddenCase {
    const char* name;
    bool hidden, disguised;
    bool hiddenAfter;
};

class BlastReveals : public BarrelFixture, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(BlastReveals, AKnockDownGivesAwayAHiddenPlayerButNotTheDisguise) {
    const HiddenCase& c = GetParam();
    // The player stands 8 m off, beyond the 5 m blast, so a change to his hiding comes from the
    // officer's knock-down and not from the blast touching him.
    Open(json::array({Level(), Player(V(0, 1, -8)), BarrelAt("Barrel", V(0, 0, 0)), Officer("Officer", V(-2, 1, 0))}));
    auto* ch = Get<player::Character>("Player");
    Step();
    // Set after a first step, so the flags hold these values when the barrel bursts, whatever the
    // start of play did to them.
    ch->InvisibleFromPolice = c.hidden;
    ch->ModePolice = c.disguised;
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);
    EXPECT_EQ(ch->InvisibleFromPolice, c.hiddenAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlastReveals,
                         ::testing::Values(HiddenCase{"HiddenAfterARevive", true, false, false},
                                           HiddenCase{"InPoliceDisguise", true, true, true},
                                           HiddenCase{"InPlainSight", false, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BarrelFixture, TheFirstWallOfABlastPlaysTheSoundAndEveryWallAndTowerGivesAHeavyHaptic) {
    // This tower has its own size and brick size, so Whole with its fixed count of eight says
    // nothing about it. Below, the loss of its box is taken as the sign that it broke.
    json tower = Wall("Tower", V(-3, 0, 0), 20, {{"size", V(1, 2, 1)}, {"brickSize", V(0.5f, 0.5f, 0.5f)}, {"hollow", true}});
    tower["tag"] = "Tower";
    Open(json::array({NoPlayerLevel(), BarrelAt("Barrel", V(0, 0, 0)), Wall("A", V(0, 0, 2)), Wall("B", V(0, 0, -2)), tower}));
    Get<player::Barrel>("Barrel")->ShowTNT();
    Step(10);
    // One haptic each for A, B and the tower. All three lie within the 5 m radius, on different
    // sides of the barrel.
    EXPECT_EQ(CountOf(TakeCalls(), "Haptic Heavy"), 3);
    EXPECT_FALSE(Whole("A"));
    EXPECT_FALSE(Whole("B"));
    EXPECT_EQ(At("Tower")->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(TheBlast()->StopShotClip);
}

// ---- the game's own barrel ---------------------------------------------------------------------

class BarrelTemplate : public BarrelFixture {
public:
    // The base SetUp has to run first, since the real props are copied into its template folder.
    // The copy throws if the content folder is missing, which fails the test before its body runs.
    void SetUp() override {
        BarrelFixture::SetUp();
        // ctest names the content folder; run by hand, the one beside this source tree.
        const char* env = std::getenv("CHAINBREAK_CONTENT");
        // This source lies in tests/player, so two levels up from its folder is the root that
        // holds content.
        const std::filesystem::path content =
            env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "content";
        std::filesystem::copy(content / "templates" / "props", dir / "templates" / "props",
                              std::filesystem::copy_options::recursive);
    }
};

TEST_F(BarrelTemplate, TheBallBurstsItIntoStavesThatAreGoneWithTheirBodiesWithinTheirTimeAndTheBlastCleansUp) {
    Open(json::array({physics_test::Floor(), NoPlayerLevel(), Ball(V(0, 0.5f, -1.5f)), Wall("Wall", V(0, 0, 3.5f))}));
    GameObject* barrel = world->Spawn("Barrel", Vec3{0, 0, 0.5f}, engine::Quat{});
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->tag, "Barrel");
    // Counted while the barrel is whole, because the pieces stop being its children when it
    // bursts.
    const int pieces = barrel->transform().childCount();
    EXPECT_GE(pieces, 10);
    Step();
    const int bodies = Bodies();
    // At 4 m/s the ball covers 1.6 m in the 0.4 s given, enough for its surface to meet the barrel
    // although the centres start 2 m apart.
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, 4});
    Step(20);  // 0.4 s: the ball has reached it
    ASSERT_EQ(At("Barrel"), nullptr) << "burst by the ball";
    EXPECT_EQ(Staves(), pieces);
    EXPECT_FALSE(Whole("Wall")) << "the wall 3 m away is shattered by the blast";
    Step(75);  // 1.9 s: the lids, 1.17 long, are the last to go
    EXPECT_EQ(Staves(), 0);
    Step(75);  // 3.4 s: the wall's bricks are still settling, the blast and its effects are gone
    EXPECT_EQ(TheBlast(), nullptr);
    int stavesBodies = 0;
    // Despite its name this counts bodies on objects without a Bricks component, the ball
    // included. A leftover stave body would push it above the count taken before the burst.
    for (Rigidbody* rb : world->FindObjectsOfType<Rigidbody>()) stavesBodies += rb->GetComponent<player::Bricks>() == nullptr;
    EXPECT_EQ(stavesBodies, bodies) << "only the ball's body besides the wall's bricks";
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

}  // namespace
}  // namespace player_test

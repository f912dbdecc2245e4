// The breakable props: wall and tower recipes turned into bricks at load, the three
// breaking procedures every weapon shares (their pieces, pushes, prisons and alarms), and
// the debris that settles, sinks and leaves no body behind.
#include <cmath>

#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "player/BrickRecipe.h"
#include "player/Bricks.h"
#include "player/PropBreaking.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

class Breaking : public PlayerFixture {
public:
    void SetUp() override {
        PlayerFixture::SetUp();
        // A bare box-shaped particle system: tests can count it by name, and the tower test can
        // read back the shape fitted to the tower.
        Template("Dust", {{"name", "Dust"}, {"components", {{{"type", "ParticleSystem"}, {"shape", "Box"}}}}});
    }
    /// The pieces now lying loose in the scene (roots carrying the debris behaviour).
    std::vector<GameObject*> Pieces() {
        std::vector<GameObject*> out;
        // Whether a piece really is a root is not checked here; the wall test does that through
        // parent().
        for (auto* b : world->FindObjectsOfType<player::Bricks>()) out.push_back(&b->gameObject());
        return out;
    }
    int CountNamed(const std::string& prefix) {
        int n = 0;
        // rfind with position 0 matches only at the start of the name, so "Metals" counts "Metals
        // 0" but not a name that merely contains it.
        world->ForEachObject(true, [&](GameObject& o) { n += o.name.rfind(prefix, 0) == 0; });
        return n;
    }
};

// ---- recipes -----------------------------------------------------------------------------------

struct RecipeCase {
    const char* name;
    json recipe;  ///< fields over the 2 × 1 × 0.3 m wall of 0.5 m stacked bricks
    int bricks;   ///< untagged pieces made
    int bars;     ///< pieces under "Metals" children
};

class WallRecipe : public Breaking, public ::testing::WithParamInterface<RecipeCase> {};

TEST_P(WallRecipe, BecomesUntaggedBricksAndMetalBarsWithTheBlockersSizedToIt) {
    const RecipeCase& c = GetParam();
    Open(json::array({Wall("Wall", V(0, 0, 0), 20, c.recipe)}));
    GameObject* wall = At("Wall");
    int bricks = 0, bars = 0;
    for (const auto& ref : wall->transform().children()) {
        if (ref->CompareTag("Metals")) {
            // Bars sit one level down, so the group itself is not counted as a piece.
            bars += ref->transform().childCount();
            for (const auto& bar : ref->transform().children()) EXPECT_EQ(bar->tag, "Untagged");
        } else {
            EXPECT_EQ(ref->tag, "Untagged") << "pieces carry no tag until they break off";
            EXPECT_EQ(ref->GetComponent<BoxCollider>(), nullptr) << "the wall's own box stands for them";
            ++bricks;
        }
    }
    EXPECT_EQ(bricks, c.bricks);
    EXPECT_EQ(bars, c.bars);
    // Read from the recipe because some cases override the wall's default size.
    const Vec3 size = wall->GetComponent<player::BrickRecipe>()->size;
    EXPECT_EQ(wall->GetComponent<BoxCollider>()->size, size);
    // The wall's origin lies at its base, so the box is raised by half the height: 0.5 m for the 1
    // m wall, 0.75 m for the 1.5 m tower.
    EXPECT_EQ(wall->GetComponent<BoxCollider>()->center, (Vec3{0, size.y / 2, 0}));
    EXPECT_EQ(wall->GetComponent<engine::NavMeshObstacle>()->size, size);
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

// The counts follow from the sizes. A 2 × 1 m wall of 0.5 m bricks has 4 columns by 2 courses, so
// 8. A shifted course is 0.25 + 3 × 0.5 + 0.25 m, so 5 pieces. The 1 × 1 m window takes the middle
// two columns of both courses and leaves 4. Bars 5 cm thick, side by side over 1 m, make 20. The
// hollow cube loses just its centre block, 27 - 1 = 26.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallRecipe,
    ::testing::Values(RecipeCase{"StackedBricks", json::object(), 8, 0},
                      // Odd courses shifted half a brick: the course has two half bricks at its ends.
                      RecipeCase{"RunningBond", {{"stagger", 0.5}}, 4 + 5, 0},
                      // The four middle bricks make way for a window of four bars.
                      RecipeCase{"BarredWindow",
                                 {{"metalCenters", {V(0, 0.5f, 0)}}, {"metalSizes", {V(1, 1, 0.3f)}}}, 4, 4},
                      // Bars given no spacing and no thickness come 5 cm thick, side by side.
                      RecipeCase{"BarsWithoutSpacing",
                                 {{"metalCenters", {V(0, 0.5f, 0)}}, {"metalSizes", {V(1, 1, 0.3f)}}, {"barSpacing", 0}, {"barThickness", 0}},
                                 4, 20},
                      // A 3 × 3 × 3 block with nothing inside.
                      RecipeCase{"HollowTower", {{"size", V(1.5f, 1.5f, 1.5f)}, {"brickSize", V(0.5f, 0.5f, 0.5f)}, {"hollow", true}}, 26, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Breaking, ACopyOfABuiltWallKeepsItsBricksWithoutMakingMore) {
    Template("Little Wall", Wall("Little Wall", V(0, 0, 0)));
    Open(json::array({Wall("Wall", V(0, 0, 0))}));
    GameObject* spawned = world->Spawn("Little Wall", Vec3{5, 0, 0}, engine::Quat{});
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->transform().childCount(), 8);
    // The source already has its 8 bricks, and they are copied with it. If the recipe ran again on
    // the copy, there would be 16.
    GameObject* copy = world->Instantiate(*At("Wall"), Vec3{-5, 0, 0}, engine::Quat{});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().childCount(), 8);
}

TEST_F(Breaking, ARecipeWithoutABrickSizeIsReportedByNameAndMakesNothing) {
    // A brick width of zero could never fill the 2 m wall, so the recipe must refuse it and build
    // nothing.
    Open(json::array({Wall("Broken Wall", V(0, 0, 0), 20, {{"brickSize", V(0, 0.5f, 0.3f)}})}));
    EXPECT_EQ(At("Broken Wall")->transform().childCount(), 0);
    // An ASSERT, because the next lines index errors()[0].
    ASSERT_EQ(world->errors().size(), 1u);
    EXPECT_NE(world->errors()[0].find("Broken Wall"), std::string::npos) << world->errors()[0];
    EXPECT_NE(world->errors()[0].find("brickSize"), std::string::npos) << world->errors()[0];
}

// ---- shattering a wall -------------------------------------------------------------------------

struct PushCase {
    const char* name;
    bool hasForce;  ///< the wall carries ExplosionForce (scene Force 20, acting as 2)
    float k;        ///< the weapon's factor
    // A force of 2 × k newtons over one 0.02 s step on 0.01 kg gives 4 × k m/s: 4 for k = 1 and 40
    // for k = 10.
    float speed;    ///< m/s each piece leaves with: 2 × k × Force / 10 (one step on 0.01 kg)
};

class WallShattered : public Breaking, public ::testing::WithParamInterface<PushCase> {};

TEST_P(WallShattered, ThrowsEveryPieceAwayFromTheCentreAtTheWeaponsStrength) {
    const PushCase& c = GetParam();
    json wall = Wall("Wall", V(0, 0, 0));
    // Index 2 is ExplosionForce in the component list that Wall() builds; reordering that list
    // would remove a different component here.
    if (!c.hasForce) wall["components"].erase(2);
    Open(json::array({wall, Officer("Officer A", V(10, 1, 10)), Officer("Officer B", V(-10, 1, 10))}));
    // Two metres in front of the wall at mid height, so each piece has a clear direction away from
    // it.
    const Vec3 centre{0, 0.5f, -2};
    player::ShatterWall(*At("Wall"), centre, c.k, "Dust");
    // Exactly one step: the push has become velocity, and gravity has added only one step's worth,
    // 0.1962 m/s, which is taken off below.
    Step();
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    for (GameObject* p : pieces) {
        EXPECT_EQ(p->transform().parent(), nullptr) << p->name;
        auto* rb = p->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_FLOAT_EQ(rb->mass, 0.01f);
        ASSERT_NE(p->GetComponent<BoxCollider>(), nullptr);
        // One step of gravity rides on top of the push.
        const Vec3 push = rb->velocity() - Vec3{0, -9.81f * 0.02f, 0};
        // The tolerance grows with the speed: 0.05 m/s with no push, 0.13 at 4 m/s and 0.85 at 40
        // m/s.
        EXPECT_NEAR(push.length(), c.speed, 0.05f + 0.02f * c.speed) << p->name;
        // Without a push there is no direction to test.
        if (c.speed > 0) {
            EXPECT_GT(Dot(push, p->transform().position() - centre), 0) << "away from the centre";
        }
    }
    GameObject* w = At("Wall");
    ASSERT_NE(w, nullptr) << "the wall object stays a while";
    // With the box and the obstacle gone, the emptied wall no longer blocks bodies or paths while
    // it waits to be removed.
    EXPECT_EQ(w->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(w->GetComponent<engine::NavMeshObstacle>(), nullptr);
    const auto calls = TakeCalls();
    EXPECT_EQ(CountOf(calls, "Chase Officer A"), 1);
    EXPECT_EQ(CountOf(calls, "Chase Officer B"), 1);
    EXPECT_EQ(CountOf(calls, "Open"), 0) << "no prison above this wall";
    EXPECT_EQ(CountNamed("Dust"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallShattered,
                         ::testing::Values(PushCase{"Ball", true, 1, 4}, PushCase{"Blast", true, 10, 40},
                                           PushCase{"WallWithoutPushStrength", false, 10, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Breaking, AShatteredWallIsRemovedFourSecondsLaterWithItsMetalFrameButNotItsPieces) {
    Open(json::array({physics_test::Floor(),
                      Wall("Wall", V(0, 0, 0), 20, {{"metalCenters", {V(0, 0.5f, 0)}}, {"metalSizes", {V(1, 1, 0.3f)}}})}));
    // Four bricks and one metal frame; the frame's four bars are its own children and are not
    // counted here.
    ASSERT_EQ(At("Wall")->transform().childCount(), 5);
    player::ShatterWall(*At("Wall"), {0, 0.5f, -1}, 1, "");
    Step();
    EXPECT_EQ(Pieces().size(), 8u) << "four bricks and four bars";
    GameObject* frame = At("Wall/Metals 0");
    ASSERT_NE(frame, nullptr) << "the metal frame stays on the wall";
    EXPECT_EQ(frame->transform().childCount(), 0);
    Step(190);  // 3.82 s
    EXPECT_NE(At("Wall"), nullptr);
    // With the first step this makes 206 steps, or 4.12 s, so the two checks close in on the
    // four-second removal from both sides.
    Step(15);
    EXPECT_EQ(At("Wall"), nullptr);
    EXPECT_EQ(CountNamed("Metals"), 0);
    // The pieces were detached when the wall broke, so removing the wall does not take them along.
    EXPECT_EQ(Pieces().size(), 8u);
}

TEST_F(Breaking, AWallOfAPrisonOpensItsPrisonOnce) {
    json prison = {{"name", "Prison"}, {"components", {{{"type", "Prison"}}}},
                   {"children", {Wall("Front", V(0, 0, -1)), Wall("Back", V(0, 0, 1))}}};
    Open(json::array({prison}));
    player::ShatterWall(*At("Prison/Front"), {0, 0.5f, -3}, 1, "");
    Step();
    // Comparing the whole log also proves that nothing else was called.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Open Prison"});
    EXPECT_EQ(At("Prison/Back")->transform().childCount(), 8) << "the other wall stands";
}

// ---- toppling a tower --------------------------------------------------------------------------

TEST_F(Breaking, AToppledTowerThrowsItsBlocksAndFitsTheDustToItsBox) {
    json tower = Wall("Tower", V(0, 0, 0), 20, {{"size", V(1, 3, 1)}, {"brickSize", V(0.5f, 0.5f, 0.5f)}, {"hollow", true}});
    tower["tag"] = "Tower";
    Open(json::array({tower, Officer("Officer", V(10, 1, 10))}));
    const int blocks = At("Tower")->transform().childCount();
    // With a plan of only 2 × 2 blocks, each block touches an outer face, so hollow leaves nothing
    // out and all 24 remain.
    ASSERT_EQ(blocks, 2 * 6 * 2);
    player::ToppleTower(*At("Tower"), {0, 1.5f, -2}, 1, "Dust");
    Step();
    EXPECT_EQ(int(Pieces().size()), blocks);
    for (GameObject* p : Pieces())
        EXPECT_NEAR((p->GetComponent<Rigidbody>()->velocity() - Vec3{0, -0.1962f, 0}).length(), 4, 0.1f) << p->name;
    EXPECT_EQ(At("Tower")->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(At("Tower")->GetComponent<engine::NavMeshObstacle>(), nullptr);
    auto* dust = world->FindObjectOfType<engine::ParticleSystem>();
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->shapeScale, (Vec3{1, 3, 1}));
    // The dust is centred on the box, half of 3 m above the tower's base.
    EXPECT_EQ(dust->shapePosition, (Vec3{0, 1.5f, 0}));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Chase Officer"});
    // 201 steps in all, 4.02 s, just past the tower's removal.
    Step(200);
    EXPECT_EQ(At("Tower"), nullptr);
}

// ---- breaking a prison part --------------------------------------------------------------------

TEST_F(Breaking, APrisonPartDropsItsPiecesGoesAtOnceAndNeitherOpensThePrisonNorAlerts) {
    json part = Wall("Roof", V(0, 3, 0));
    part["tag"] = "Prison_Accessories";
    part["components"].push_back({{"type", "PrisonAccessories"}, {"ClipExpload", "barrel_blast"}});
    json prison = {{"name", "Prison"}, {"components", {{{"type", "Prison"}}}}, {"children", json::array({part})}};
    // A prison above the part and an officer in the scene are both there to record a call, so the
    // empty log below means something.
    Open(json::array({prison, Officer("Officer", V(10, 1, 10))}));
    player::BreakPrisonPart(*At("Prison/Roof"));
    Step();
    // Gone after a single step, while a shattered wall stays for four seconds.
    EXPECT_EQ(At("Prison/Roof"), nullptr);
    ASSERT_EQ(Pieces().size(), 8u);
    for (GameObject* p : Pieces()) {
        const Vec3 v = p->GetComponent<Rigidbody>()->velocity();
        // Only the horizontal speed is measured, since gravity has already acted on the vertical
        // one.
        EXPECT_NEAR(std::hypot(v.x, v.z), 0, 1e-3f) << "no push: the pieces just fall";
    }
    EXPECT_TRUE(TakeCalls().empty());
}

// ---- debris ------------------------------------------------------------------------------------

TEST_F(Breaking, DebrisWaitsForTheTimerRestsSinksAndLeavesNoBodyOrCollider) {
    Open(json::array({physics_test::Floor(), Level(true, 1, ""), Wall("Wall", V(0, 0, 0))}));
    // Counted before the break: the box total includes the wall's own, and the bricks have neither
    // body nor box yet.
    const int bodies = Bodies(), boxes = Boxes();
    player::ShatterWall(*At("Wall"), {0, 0.5f, -1}, 0, "");  // no push: the bricks stand and settle
    Step(25);  // 0.5 s: at rest already, but the timer has not run out
    EXPECT_EQ(Bodies(), bodies + 8);
    Step(35);  // 1.2 s
    EXPECT_EQ(Bodies(), bodies) << "at rest after the timer: physics removed";
    // Eight piece boxes came and went, and the wall's own box went with the break, hence one fewer
    // than at the start.
    EXPECT_EQ(Boxes(), boxes - 1) << "the pieces' boxes and the wall's own are gone";
    float before = 0;
    for (auto* b : world->FindObjectsOfType<player::Bricks>()) before += b->transform().position().y;
    Step(50);  // 1 s of sinking: 0.25 m each
    float after = 0;
    for (auto* b : world->FindObjectsOfType<player::Bricks>()) {
        after += b->transform().position().y;
        EXPECT_NEAR(b->transform().position().x, b->OriginalPosition.x, 1e-4f) << "straight down";
    }
    EXPECT_NEAR(before - after, 8 * 0.25f, 0.05f);
    // The upper bricks start with their centres at 0.75 m, so sinking to -2 m takes 2.75 / 0.25 =
    // 11 s. These 12 s cover that, on top of the second already measured.
    Step(600);
    EXPECT_TRUE(Pieces().empty()) << "every piece sank to -2 m and went";
    // Looks by name as well, because Pieces() would miss an object that had merely lost its Bricks
    // component.
    EXPECT_EQ(CountNamed("Brick"), 0);
}

TEST_F(Breaking, DebrisKnockedOffTheLevelIsRemovedOnceItFallsBelowTheGround) {
    // No floor: the pieces never slow down.
    Open(json::array({Level(true, 1, ""), Wall("Wall", V(0, 0, 0))}));
    const int bodies = Bodies();
    player::ShatterWall(*At("Wall"), {0, 0.5f, -1}, 1, "");
    // Free fall over 1.2 s is about 7 m, far below the ground, and the pieces never come to rest,
    // so they must go without having settled.
    Step(60);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(Bodies(), bodies);
}

TEST_F(Breaking, APieceWithoutABodySinksStraightDownFromWhereItIs) {
    Open(json::array({Level(true, 0, ""), {{"name", "Plank"}, {"position", V(5, 1, 7)}}}));
    // Added by hand to a plain object with no Rigidbody, so there is no physics to wait for or
    // remove. Its x and z are not zero, so a jump to the origin would show.
    At("Plank")->AddComponent<player::Bricks>();
    Step(20);
    const Vec3 p = PositionOf("Plank");
    EXPECT_NEAR(p.x, 5, 1e-4f);
    EXPECT_NEAR(p.z, 7, 1e-4f);
    EXPECT_LT(p.y, 1);
}

TEST_F(Breaking, WithoutALevelControllerDebrisWaitsTheDefaultTime) {
    Open(json::array({physics_test::Floor(), Wall("Wall", V(0, 0, 0))}));
    const int bodies = Bodies();
    player::ShatterWall(*At("Wall"), {0, 0.5f, -1}, 0, "");
    // Stops 5 steps (0.1 s) short of the default wait; the 10 steps below end 0.1 s past it. Using
    // the constant keeps the test right if the wait changes.
    Step(int(player::Bricks::kDefaultWait / 0.02f) - 5);
    EXPECT_EQ(Bodies(), bodies + 8);
    Step(10);
    EXPECT_EQ(Bodies(), bodies);
}

}  // namespace
}  // namespace player_test

// The game's own prop and weapon templates (content/templates/props): each one loads and
// spawns cleanly, walls and towers come out as the bricks they promise, the ball breaks a
// wall, and the ball on the chain and on the long rope follows a running player.
#include <cstdlib>
#include <filesystem>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ParticleRope.h"
#include "player/Bricks.h"
#include "player/ExplosionForce.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::GameObject;
using engine::Vec3;

// Checks the shipped prop templates by spawning them for real. SetUp copies them into the test's
// own content folder, a test opens a small scene with a floor, and SpawnAt then creates props by
// template name. Some tests judge the prop straight after the spawn, while others Step the world
// at 0.02 s a step and look at what is left. The copy has to come before any spawn, because the
// templates are found by name in that folder.
class PropTemplates : public PlayerFixture {
public:
    void SetUp() override {
        PlayerFixture::SetUp();
        // ctest names the content folder; run by hand, the one beside this source tree.
        const char* env = std::getenv("CHAINBREAK_CONTENT");
        const std::filesystem::path content =
            env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "content";
        // The recursive option brings subfolders along. This overload throws when the source
        // folder is missing, so a wrong content path stops the test here and not later at a spawn.
        std::filesystem::copy(content / "templates" / "props", dir / "templates" / "props",
                              std::filesystem::copy_options::recursive);
    }
    GameObject& SpawnAt(const std::string& name, Vec3 at) {
        GameObject* o = world->Spawn(name, at, engine::Quat{});
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
};

struct PropCase {
    const char* name;
    const char* tag;
    int minPieces, maxPieces;  ///< direct children a shattering can break off
};

class PropTemplate : public PropTemplates, public ::testing::WithParamInterface<PropCase> {};

TEST_P(PropTemplate, SpawnsAsItsTaggedBlockOfUntaggedPiecesWithoutAComplaint) {
    const PropCase& c = GetParam();
    Open(json::array({physics_test::Floor()}));
    GameObject& prop = SpawnAt(c.name, {0, 0, 0});
    EXPECT_EQ(prop.tag, c.tag);
    // Only direct children count, so a "Metals" group adds one however many bars it holds. No Step
    // has run yet, so the pieces must exist by the time Spawn returns.
    const int n = prop.transform().childCount();
    EXPECT_GE(n, c.minPieces);
    EXPECT_LE(n, c.maxPieces);
    ASSERT_NE(prop.GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_NE(prop.GetComponent<player::ExplosionForce>(), nullptr) << "every wall and tower says how hard it breaks";
    for (const auto& piece : prop.transform().children())
        if (!piece->CompareTag("Metals")) {
            EXPECT_EQ(piece->tag, "Untagged") << piece->name;
        }
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
}

INSTANTIATE_TEST_SUITE_P(Cases, PropTemplate,
                         ::testing::Values(PropCase{"Wall", "Bricks", 30, 80}, PropCase{"Wall Short", "Bricks", 15, 40},
                                           PropCase{"Wall Long", "Bricks", 50, 120}, PropCase{"Wall Metal", "Bricks", 30, 80},
                                           PropCase{"Tower", "Tower", 40, 120}),
                         [](const auto& i) {
                             // Test names may not contain spaces, so "Wall Short" becomes
                             // "WallShort".
                             std::string n = i.param.name;
                             std::erase(n, ' ');
                             return n;
                         });

TEST_F(PropTemplates, EveryEffectAndBallSpawnsAndTheEffectsGoAway) {
    Open(json::array({physics_test::Floor(), Level(true, 0, "")}));
    for (const char* fx : {"Dust Cloud", "Sparks", "Blood Splash", "Toon Smoke"}) SpawnAt(fx, {0, 1, 0});
    for (const char* ball : {"Ball", "Ball Big", "Ball Spiked"}) EXPECT_EQ(SpawnAt(ball, {3, 1, 0}).tag, "Bomb");
    EXPECT_TRUE(world->errors().empty()) << world->errors().front();
    // 110 steps are 2.2 s, the time by which each effect must have removed itself.
    Step(110);
    for (const char* fx : {"Dust Cloud", "Sparks", "Blood Splash", "Toon Smoke"}) EXPECT_EQ(world->Find(fx), nullptr) << fx;
}

TEST_F(PropTemplates, TheBallShattersTheWallTemplateAndTheDebrisLeavesNoBodyBehind) {
    Open(json::array({physics_test::Floor(), Level(true, 0, "")}));
    const int bodies = Bodies();
    GameObject& wall = SpawnAt("Wall", {0, 0, 2});
    // Read before the hit, since breaking detaches the pieces from the wall.
    const int pieces = wall.transform().childCount();
    GameObject& ball = SpawnAt("Ball", {0, 0.5f, 0});
    Step();
    // At 6 m/s the 30 steps (0.6 s) would carry the ball 3.6 m, enough to reach the wall 2 m away.
    ball.GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 6});
    Step(30);
    EXPECT_EQ(int(world->FindObjectsOfType<player::Bricks>().size()), pieces);
    EXPECT_NE(world->Find("Dust Cloud"), nullptr);
    // Resting, then sinking from at most 2.1 m to -2 m at 0.25 m/s: gone within 20 s.
    Step(1000);
    // Sinking 4.1 m at 0.25 m/s takes 16.4 s, which leaves about 3.6 s of the 20 s for falling and
    // coming to rest.
    EXPECT_TRUE(world->FindObjectsOfType<player::Bricks>().empty());
    EXPECT_EQ(Bodies(), bodies + 1) << "only the ball keeps a body";
    EXPECT_EQ(world->Find("Wall"), nullptr);
}

struct RigCase {
    const char* rig;
    float length;  ///< metres of rope in the template
};

class RigTemplate : public PropTemplates, public ::testing::WithParamInterface<RigCase> {};

TEST_P(RigTemplate, HoldsTheBallBehindARunningPlayer) {
    const RigCase& c = GetParam();
    Open(json::array({physics_test::Floor(), Level(true, 0), Player(V(0, 1, 0))}));
    // The ball's centre starts just within reach: for the 2.6 m chain it is 2.3 m behind and 1 m
    // below the player's Connect, about 2.51 m away.
    SpawnAt("Ball", {0, 0.5f, -c.length + 0.3f});
    SpawnAt(c.rig, {0, 0.5f, 0});
    Step(20);
    float worst = 0;
    for (int i = 0; i < 150; ++i) {
        engine::Transform& t = At("Player")->transform();
        // Each step moves him 0.1 m: 7.5 m along +z, then 7.5 m along +x, so the rope is also
        // pulled round a corner.
        t.SetPosition(t.position() + Vec3{i < 75 ? 0.0f : 5.0f, 0, i < 75 ? 5.0f : 0.0f} * 0.02f);
        Step();
        worst = std::max(worst, Distance(PositionOf("Player/Connect"), world->Find("Ball")->transform().Find("Connect")->position()));
    }
    // Stretch of up to a tenth is allowed: 2.86 m for the chain, 4.95 m for the long rope.
    EXPECT_LT(worst, c.length * 1.1f);
    EXPECT_GT(world->Find("Ball")->transform().position().z, 3) << "dragged along";
    const auto links = world->Find("Rope")->transform().children();
    ASSERT_FALSE(links.empty());
    // The first link belongs at the player's end, within 0.52 m for the chain and 0.9 m for the
    // long rope.
    EXPECT_LT(Distance(links.front()->transform().position(), PositionOf("Player/Connect")), c.length * 0.2f)
        << "the links lie along the rope";
}

INSTANTIATE_TEST_SUITE_P(Cases, RigTemplate, ::testing::Values(RigCase{"Chain", 2.6f}, RigCase{"Long Rope", 4.5f}),
                         [](const auto& i) { return std::string(i.param.rig) == "Chain" ? "Chain" : "LongRope"; });

}  // namespace
}  // namespace player_test

// The level's bosses, spawned by the level controller's set-up from its table: one copy of the
// boss template of the level's kind at every spawn point, turned to face back, plus the
// helicopter on helicopter levels; and the live layout chosen from "Level".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "level/LevelComponents.h"
#include "level/MainGame.h"
#include "level/ProgressKeys.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

// Builds a small level scene in which the controller's table is indexed by saved progress, loads
// it, and looks at which objects appear. Set-up registers the boss templates and writes the scene;
// each test then stores a preference and only afterwards loads the scene, because the load is what
// makes the controller read it. Preferences are held outside the world, so set-up deletes them all
// to keep one test's values out of the next.
class BossSpawnTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        level::RegisterLevelComponents();
        engine::Prefs().DeleteAll();
        const char* kinds[] = {"Normal", "Dive", "Swat", "Ghost", "Copter Crew", "Trawl", "Summons"};
        // The raw strings are joined round k, so "Normal" gives {"name": "Boss Normal", "tag":
        // "Police"}.
        for (const char* k : kinds) Template(std::string("Boss ") + k, std::string(R"({"name": "Boss )") + k + R"(", "tag": "Police"})");
        Template("Heli", R"({"name": "Heli", "position": [0, 12, 30]})");
        // PoliceTypes is the table under test. All six layouts start inactive, so an active one
        // after a load has been switched on by the controller.
        Scene("Level", R"([
            {"name": "MainGame", "tag": "MainGame", "components": [{"type": "MainGame",
              "PoliceTypes": ["Nothing", "Normal", "Boss_Helicopter", "Boss_Summons"],
              "AllBosses": ["Boss Normal", "Boss Dive", "Boss Swat", "Boss Ghost", "Boss Copter Crew", "Boss Trawl", "Boss Summons"],
              "Helicopter": "Heli"}]},
            {"name": "Manage Level", "tag": "Manage Level", "children": [
              {"name": "L0", "active": false}, {"name": "L1", "active": false}, {"name": "L2", "active": false},
              {"name": "L3", "active": false}, {"name": "L4", "active": false}, {"name": "L5", "active": false}]},
            {"name": "AllPointBosses", "tag": "AllPointBosses", "children": [
              {"name": "P1", "position": [-3, 0, 12]}, {"name": "P2", "position": [4, 0, 10]}]}])");
        Open({"Level"}, {{"executionOrder", {"MainGame"}}});
    }
    std::vector<engine::GameObject*> Named(const std::string& name) {
        std::vector<engine::GameObject*> out;
        world->ForEachObject(false, [&](engine::GameObject& o) { if (o.name == name) out.push_back(&o); });
        return out;
    }
};

// One row: the index saved under LengthDataPolice and what the controller must spawn for it.
struct SpawnCase {
    int tableIndex;
    const char* boss;  ///< template name spawned at each point ("" for none)
    bool helicopter;
};

class BossSpawnTableTest : public BossSpawnTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(BossSpawnTableTest, TheTableEntryOfTheLevelChoosesTheBoss) {
    const SpawnCase& c = GetParam();
    engine::Prefs().SetInt(keys::LengthDataPolice, c.tableIndex);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    if (*c.boss) {
        auto bosses = Named(c.boss);
        ASSERT_EQ(bosses.size(), 2u);
        EXPECT_LT(engine::Distance(bosses[0]->transform().position(), {-3, 0, 12}), 1e-4f);
        EXPECT_LT(engine::Distance(bosses[1]->transform().position(), {4, 0, 10}), 1e-4f);
        EXPECT_LT(engine::Distance(bosses[0]->transform().forward(), {0, 0, -1}), 1e-4f) << "turned to face back";
    }
    // Counts every object whose name starts with "Boss ", whatever its kind, so a wrong boss
    // beside the right two also fails the test. A bare level must count 0, which shows that
    // registered templates are not objects in the world.
    int spawned = 0;
    world->ForEachObject(false, [&](engine::GameObject& o) { spawned += o.name.rfind("Boss ", 0) == 0; });
    EXPECT_EQ(spawned, *c.boss ? 2 : 0);
    auto heli = Named("Heli");
    EXPECT_EQ(heli.size(), c.helicopter ? 1u : 0u);
    if (c.helicopter) {
        EXPECT_LT(engine::Distance(heli[0]->transform().position(), {0, 12, 30}), 1e-4f);
    }
}

// The index picks from the four PoliceTypes entries: 2 is "Boss_Helicopter", which brings both the
// copter crew and the helicopter itself, while 9 lies beyond the last entry, 3.
INSTANTIATE_TEST_SUITE_P(Levels, BossSpawnTableTest, ::testing::Values(
    SpawnCase{0, "", false},
    SpawnCase{1, "Boss Normal", false},
    SpawnCase{2, "Boss Copter Crew", true},
    SpawnCase{3, "Boss Summons", false},
    SpawnCase{9, "", false}));  // past the table: no boss

// Each pass loads the scene again and checks all six layouts, so with Level at 2 only L2 may be
// active and the L1 of the pass before must be off again.
TEST_F(BossSpawnTest, OnlyTheLayoutNamedByLevelIsLive) {
    for (int level = 0; level < 6; ++level) {
        engine::Prefs().SetInt(keys::Level, level);
        ASSERT_TRUE(Load("Level").ok());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(At("Manage Level/L" + std::to_string(i))->activeSelf(), i == level) << level;
    }
}

TEST_F(BossSpawnTest, TheSpawnedBossesAreTheOfficersThePlayStartFinds) {
    // Index 1 puts one "Boss Normal" at P1 and one at P2, hence the two officers expected in
    // AllPolice after the first frame.
    engine::Prefs().SetInt(keys::LengthDataPolice, 1);
    ASSERT_TRUE(Load("Level").ok());
    Step();
    auto* game = At("MainGame")->GetComponent<level::MainGame>();
    EXPECT_EQ(game->AllPolice.size(), 2u);
}

}  // namespace
}  // namespace test

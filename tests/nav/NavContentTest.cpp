// Navigation content: the project's settings and what bad content reports, with the
// defaults or the last good values used instead.
#include "NavSceneFixture.h"

namespace {

using namespace navscene;
using engine::NavMeshAgent;
using engine::Value;

// Writes scenes as JSON, opens them through the fixture and compares what the world reports with
// the values navigation really uses. Room() gives the 12 x 12 m floor that most of these scenes
// build on, with agents appended to it. Reports are collected in world->errors(), so a test can
// check both that a problem was named and that loading carried on. Tests that call Open() load
// their scenes themselves with LoadSceneNow(), which lets them look at the errors between the two
// steps.
json Room() { return json::array({Floor("Floor", -6, -6, 6, 6)}); }

// agentRadius and cellSize are compared in all cases, also when another key is the bad one, to
// show that one bad value does not disturb its neighbours.
struct SettingsCase {
    const char* name;
    json navigation;
    const char* error;  ///< a part of the one expected report; null: none
    float agentRadius;  ///< what the settings end up with
    float cellSize;
};

TEST_F(NavSceneFixture, ProjectSettingsApplyAndBadOnesFallBackToTheDefaults) {
    // In "wrong type" the radius falls back to 0.5 while the good cellSize 0.15 still applies. In
    // "too low against another setting" both numbers are fine alone, but 3 cells of 0.5 need a
    // height of 1.5 and the agent has 1.
    const std::vector<SettingsCase> cases = {
        {"absent", nullptr, nullptr, 0.5f, 0.2f},
        {"good values", {{"agentRadius", 0.3}, {"cellSize", 0.15}}, nullptr, 0.3f, 0.15f},
        {"wrong type", {{"agentRadius", "wide"}, {"cellSize", 0.15}},
         "project.json: -: navigation.agentRadius: expected a number; the default 0.5 is used", 0.5f, 0.15f},
        {"out of range", {{"cellSize", -1}}, "project.json: -: navigation.cellSize: -1 must be > 0", 0.5f, 0.2f},
        {"not an integer", {{"tileSize", 12.5}}, "navigation.tileSize: expected an integer", 0.5f, 0.2f},
        {"too low against another setting", {{"cellHeight", 0.5}, {"agentHeight", 1}},
         "navigation.agentHeight: agentHeight 1 must be at least 3 cells of cellHeight 0.5", 0.5f, 0.2f},
        {"unknown key", {{"agentSpeed", 3}}, "navigation.agentSpeed: unknown key (known: cellSize, cellHeight, agentRadius,", 0.5f, 0.2f},
        {"not an object", json::array({1}), "project.json: -: navigation: expected an object", 0.5f, 0.2f},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        json extra = json::object();
        // A null case leaves the key out of the project altogether, instead of writing an explicit
        // null.
        if (!c.navigation.is_null()) extra["navigation"] = c.navigation;
        Scene("Level", [] {
            json s = Room();
            s.push_back(Agent("Runner", {0, 0, 0}));
            return s;
        }());
        Open({"Level"}, extra);
        if (c.error) {
            // Exactly one report: a fallback must not set off further errors. The assertion also
            // guards the [0] below. No scene has been loaded yet, so the report comes from the
            // project settings.
            ASSERT_EQ(world->errors().size(), 1u) << Errors();
            EXPECT_NE(world->errors()[0].find(c.error), std::string::npos) << Errors();
        } else {
            EXPECT_TRUE(world->errors().empty()) << Errors();
        }
        EXPECT_EQ(nav().settings().agentRadius, c.agentRadius);
        EXPECT_EQ(nav().settings().cellSize, c.cellSize);
        // The scene still bakes and the agent joins.
        ASSERT_TRUE(world->LoadSceneNow("Level").ok());
        EXPECT_TRUE(Get<NavMeshAgent>("Runner")->isOnNavMesh()) << Errors();
    }
}

TEST_F(NavSceneFixture, AgentFieldOutOfRangeIsReportedAndTheLastGoodValueKept) {
    OpenScene([] {
        json s = Room();
        // The bad radius is there from the start, so there is no earlier good value and the
        // default 0.5 is the one kept. The destination 8 m away gives the agent something to walk
        // to for the speed check at the end.
        s.push_back(Agent("Runner", {0, 0, -4}, {{"radius", 0}, {"destination", V({0, 0, 4})}}));
        return s;
    }());
    NavMeshAgent* a = Get<NavMeshAgent>("Runner");
    ASSERT_TRUE(a->isOnNavMesh()) << "joins with the default radius";
    EXPECT_TRUE(HasError("scenes/Level.json: Runner: NavMeshAgent.radius: 0 must be > 0; keeping 0.5")) << Errors();
    EXPECT_EQ(a->radius, 0.5f);

    Set(*a, "speed", Value::Float(2.0));
    // Lets 2 come into use before -1 arrives, so the value to keep is 2 and not the default speed.
    Step(1);
    Set(*a, "speed", Value::Float(-1.0));
    Step(1);
    EXPECT_TRUE(HasError("Runner: NavMeshAgent.speed: -1 must be >= 0; keeping 2")) << Errors();
    EXPECT_FLOAT_EQ(float(Read(*a, "speed").f), 2.0f) << "reads back what the crowd uses";
    // The velocity has to be read after the agent has sped up and before it arrives; 8 m at 2 m/s
    // leaves about 4 s for that.
    Step(40);
    EXPECT_NEAR(a->velocity().length(), 2.0f, 0.01f);
}

TEST_F(NavSceneFixture, AgentsThatCannotJoinAreReportedAndWait) {
    // This scene has an agent but no floor. It must still load, with the problem reported against
    // the scene ("-") and not against the agent.
    Scene("Empty", json::array({Agent("Lost", {0, 0, 0})}));
    Scene("Level", [] {
        json s = Room();
        s.push_back(Agent("Far", {40, 0, 40}));
        return s;
    }());
    Open({"Empty", "Level"});
    ASSERT_TRUE(world->LoadSceneNow("Empty").ok());
    EXPECT_TRUE(HasError("scenes/Empty.json: -: navigation: no navigation geometry (NavStatic) in the scene; 1 "
                         "agent(s) wait"))
        << Errors();
    NavMeshAgent* lost = Get<NavMeshAgent>("Lost");
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_FALSE(lost->SetDestination({1, 0, 1})) << "no crowd to ask yet";
    EXPECT_FALSE(lost->Warp({1, 0, 1}));
    // Infinity, unlike 0, keeps a test such as "remaining distance below 0.5" from taking a
    // waiting agent for one that has arrived.
    EXPECT_EQ(lost->remainingDistance(), std::numeric_limits<float>::infinity()) << "a destination, no path";
    Step(5);
    EXPECT_EQ(PositionOf("Lost"), Vec3{}) << "nothing moves it";

    ASSERT_TRUE(world->LoadSceneNow("Level").ok());
    // The floor ends at 6 on both axes, so the agent at (40, 40) is some 48 m away from it. The
    // expected text stops before the distance, which leaves the search range free to change.
    EXPECT_TRUE(HasError("scenes/Level.json: Far: NavMeshAgent: cannot join the crowd: no navigation mesh within"))
        << Errors();
    EXPECT_FALSE(Get<NavMeshAgent>("Far")->isOnNavMesh());
    Step(5);
    EXPECT_EQ(PositionOf("Far"), Vec3(40, 0, 40));
}

TEST_F(NavSceneFixture, StaticMarkReachesChildrenAndStopsWhenDisabled) {
    // The mark sits on the root with box off, so it labels the objects below it without adding
    // geometry of its own. "Loose" has no mark and "Off" has a disabled one.
    OpenScene(json::array({
        {{"name", "Level"},
         {"components", json::array({{{"type", "NavStatic"}, {"box", false}, {"walkable", false}}})},
         {"children", json::array({{{"name", "Crate"}, {"children", json::array({{{"name", "Lid"}}})}}})}},
        {{"name", "Loose"}},
        {{"name", "Off"}, {"components", json::array({{{"type", "NavStatic"}, {"enabled", false}}})}},
    }));
    const engine::NavStatic* mark = engine::NavStaticOf(*At("Level/Crate/Lid"));
    ASSERT_TRUE(mark);
    // Compares addresses: the mark found from Lid is the very component on Level, two levels up,
    // not a copy or a default.
    EXPECT_EQ(&mark->gameObject(), At("Level"));
    EXPECT_FALSE(mark->walkable);
    EXPECT_FALSE(engine::NavStaticOf(*At("Loose")));
    EXPECT_FALSE(engine::NavStaticOf(*At("Off")));
    EXPECT_FALSE(nav().navWorld()) << "no boxes: nothing to bake";
}

}  // namespace

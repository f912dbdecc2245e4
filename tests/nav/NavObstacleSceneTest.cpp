// NavMeshObstacle in scenes: a carved hole makes agents go round, every way of ending
// the component closes the hole, and each shape carves what it covers.
#include <cmath>

#include "NavSceneFixture.h"

namespace {

using namespace navscene;
using engine::NavMeshAgent;
using engine::NavMeshObstacle;
using engine::Value;

// A 20 x 12 m hall split along z = 0 by a wall with two ways through: a 5 m gap in the
// middle (x in [-2.5, 2.5]) and a 3 m gap at the east end (x in [7, 10]). A "Gate" obstacle
// 5.4 m wide stands in the middle gap. The way south to north is 8 m through the middle,
// about 18 m through the east gap.
constexpr float kGapHalf = 2.5f, kEastGap = 7.0f;
// The short way is the straight line from z = -4 to z = 4. The limit of 13 lies midway between 8
// and 18, so a length tells which gap was used without fixing the exact path.
constexpr float kShortWay = 8.0f, kLongWayAtLeast = 13.0f;
const Vec3 kSouth{0, 0, -4}, kNorth{0, 0, 4};

// The walls are given by centre and full width: West covers -6.25 ± 3.75, so x from -10 to -2.5,
// and East covers 4.75 ± 2.25, so 2.5 to 7. That leaves the two gaps. The runner has its
// destination from the start and plans without being told.
json Hall(const json& gate) {
    json s = json::array({Floor("Floor", -10, -6, 10, 6), Wall("West", -6.25f, 0, 7.5f, 0.4f),
                          Wall("East", 4.75f, 0, 4.5f, 0.4f)});
    if (!gate.is_null()) s.push_back(gate);
    s.push_back(Agent("Runner", kSouth, {{"destination", V(kNorth)}}));
    return s;
}
// 0.4 m wider than the gap, so the gate overlaps both walls by 0.2 m and leaves no slit at its
// ends.
json Gate(json fields = json::object()) { return Obstacle("Gate", {0, 0, 0}, {2 * kGapHalf + 0.4f, 1, 1}, fields); }

TEST_F(NavSceneFixture, CarvedObstacleInTheGapSendsTheAgentRoundAndDestroyingItReopensTheWay) {
    OpenScene(Hall(Gate()));
    NavMeshAgent* a = Get<NavMeshAgent>("Runner");
    ASSERT_TRUE(a && a->isOnNavMesh()) << Errors();
    EXPECT_TRUE(Read(*Get<NavMeshObstacle>("Gate"), "isCarved").b);
    float maxX = -1e9f;
    // With a radius of 0.5 this flags |x| < 3.1 together with |z| < 0.9.
    auto insideGate = [&](Vec3 p) {
        // The agent's disc overlapping the gate's box (0.1 m slack for steering).
        return std::fabs(p.x) < kGapHalf + 0.2f + a->radius - 0.1f && std::fabs(p.z) < 0.5f + a->radius - 0.1f;
    };
    // The callback returns true while the agent is still on its way, so stepping ends at arrival
    // or after 600 steps. The check after it allows 0.3 m, looser than the 0.1 m used for
    // stopping.
    Step(600, [&] {
        const Vec3 p = PositionOf("Runner");
        maxX = std::max(maxX, p.x);
        EXPECT_FALSE(insideGate(p)) << "agent at (" << p.x << ", " << p.z << ") walks through the gate";
        return DistanceXZ(p, kNorth) > 0.1f;
    });
    EXPECT_LT(DistanceXZ(PositionOf("Runner"), kNorth), 0.3f);
    EXPECT_GT(maxX, kEastGap) << "round by the east gap";

    world->Destroy(At("Gate"));
    // The hole closes in an update, so one has to run before the new destination is set; otherwise
    // the way back could be planned on the mesh that still has the hole.
    Step(1);
    ASSERT_TRUE(a->SetDestination(kSouth));
    // The first leg left a value above 7 here, which would fail the last check even if the agent
    // came back through the middle.
    maxX = -1e9f;
    Step(400, [&] {
        maxX = std::max(maxX, PositionOf("Runner").x);
        return DistanceXZ(PositionOf("Runner"), kSouth) > 0.1f;
    });
    EXPECT_LT(DistanceXZ(PositionOf("Runner"), kSouth), 0.3f);
    EXPECT_LT(maxX, kGapHalf) << "back through the middle gap";
}

// One event in the gate's life. The two flags say whether the middle gap is closed before and
// after act runs, which way() turns into a long or a short planned path.
struct GateChange {
    const char* name;
    json gateFields;  ///< added to the gate's component in the scene
    std::function<void(NavSceneFixture&)> act;
    bool blockedBefore, blockedAfter;
};

TEST_F(NavSceneFixture, EveryWayOfEndingTheObstacleClosesTheHoleAndStartingItOpensOne) {
    Template("SpawnedGate", Gate());
    // Looks the component up at the time of use, because the scene is opened anew for each case.
    // Some cases hold this lambda by reference, so it must outlive them.
    auto gate = [](NavSceneFixture& f) { return f.Get<NavMeshObstacle>("Gate"); };
    // The two moves differ in the threshold alone. Past it, the hole follows the gate to x from
    // 0.3 to 5.7, which frees 2.8 m of the gap. Within a threshold of 5, a 3 m move leaves the
    // hole where it was, so the gap stays closed. Cases that open a hole begin with the gate
    // disabled or not carving.
    const std::vector<GateChange> cases = {
        {"destroying its object", {}, [](NavSceneFixture& f) { f.world->Destroy(f.At("Gate")); }, true, false},
        {"removing the component", {}, [](NavSceneFixture& f) { f.At("Gate")->RemoveComponent<NavMeshObstacle>(); },
         true, false},
        {"disabling the component", {}, [&](NavSceneFixture& f) { gate(f)->SetEnabled(false); }, true, false},
        {"deactivating its object", {}, [](NavSceneFixture& f) { f.At("Gate")->SetActive(false); }, true, false},
        {"carving off through the registry", {}, [&](NavSceneFixture& f) { Set(*gate(f), "carving", Value::Bool(false)); },
         true, false},
        {"moving it 3 m east, past moveThreshold",
         {},
         [](NavSceneFixture& f) { f.At("Gate")->transform().SetPosition({3, 0, 0}); },
         true, false},
        {"moving it 3 m east, within moveThreshold",
         {{"moveThreshold", 5}},
         [](NavSceneFixture& f) { f.At("Gate")->transform().SetPosition({3, 0, 0}); },
         true, true},
        {"enabling the component", {{"enabled", false}}, [&](NavSceneFixture& f) { gate(f)->SetEnabled(true); }, false,
         true},
        {"carving on through the registry",
         {{"carving", false}},
         [&](NavSceneFixture& f) { Set(*gate(f), "carving", Value::Bool(true)); },
         false, true},
        {"spawning another into the gap",
         {{"enabled", false}},
         [](NavSceneFixture& f) { ASSERT_TRUE(f.world->Spawn("SpawnedGate", {0, 0, 0}, {})); },
         false, true},
    };
    for (const GateChange& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScene(Hall(Gate(c.gateFields)));
        NavMeshAgent* a = Get<NavMeshAgent>("Runner");
        ASSERT_TRUE(a && a->isOnNavMesh()) << Errors();
        // Returns the planned length from where the agent now stands. It uses EXPECT throughout,
        // since a fatal ASSERT needs a function returning void.
        auto way = [&] {
            // Ask again, as game code would, and read the planned length.
            EXPECT_TRUE(a->SetDestination(kNorth));
            Step(2);
            EXPECT_TRUE(a->hasPath());
            return a->remainingDistance();
        };
        Step(1);
        const float before = way();
        // The open way is 8 m less the little walked in these few steps, hence the 0.5 m
        // tolerance.
        if (c.blockedBefore) EXPECT_GT(before, kLongWayAtLeast);
        else EXPECT_NEAR(before, kShortWay, 0.5f);
        c.act(*this);
        // Gives the change time to reach the obstacle and the mesh to be rebuilt before the path
        // is asked for again.
        Step(2);
        const float after = way();
        // The limit is 10 and not about 8, because a gate moved 3 m east still covers x = 0.3 and,
        // once widened by the agent radius, pushes the path slightly west.
        if (c.blockedAfter) EXPECT_GT(after, kLongWayAtLeast);
        else EXPECT_LT(after, kLongWayAtLeast - 3);
        EXPECT_TRUE(world->errors().empty()) << Errors();
    }
}

struct Shape {
    const char* name;
    json gate;
    bool blocks;
};

TEST_F(NavSceneFixture, EachShapeCarvesWhatItCovers) {
    const float wide = 2 * kGapHalf + 0.4f;
    // Builds the whole object by hand, because these cases need a rotation and a scale on it. The
    // component is taken by value, so adding the type changes a copy.
    auto gate = [](json component, Vec3 rotation = {}, Vec3 scale = Vec3::one()) {
        component["type"] = "NavMeshObstacle";
        return json{{"name", "Gate"},
                    {"rotation", V(rotation)},
                    {"scale", V(scale)},
                    {"components", json::array({component})}};
    };
    // What counts is the width along x against the 5 m gap. Tilted by 30 degrees, the box spans
    // 5.4 * cos 30 + 1 * sin 30, about 5.18 m, and still blocks. Turned by 90 degrees about y or z
    // it is 1 m wide and leaves 2 m on either side. The cylinder reaches z = -3.2 once widened by
    // 0.5, just short of the agent's start at -4.
    const std::vector<Shape> cases = {
        {"box across the gap", gate({{"shape", "Box"}, {"size", V({wide, 1, 1})}}), true},
        {"cylinder as wide as the gap", gate({{"shape", "Cylinder"}, {"radius", wide / 2}, {"height", 1}}), true},
        {"unit box scaled across the gap", gate({{"shape", "Box"}}, {}, {wide, 1, 1}), true},
        {"box turned along the gap's depth", gate({{"shape", "Box"}, {"size", V({wide, 1, 1})}}, {0, 90, 0}), false},
        {"box tilted 30 degrees still spans the gap", gate({{"shape", "Box"}, {"size", V({wide, 1, 1})}}, {0, 0, 30}),
         true},
        {"box stood on its end", gate({{"shape", "Box"}, {"size", V({wide, 1, 1})}}, {0, 0, 90}), false},
    };
    for (const Shape& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScene(Hall(c.gate));
        NavMeshAgent* a = Get<NavMeshAgent>("Runner");
        ASSERT_TRUE(a && a->isOnNavMesh()) << Errors();
        // Here the path comes from the destination in the scene, so the agent is not asked again;
        // the steps give time for carving and planning.
        Step(2);
        ASSERT_TRUE(a->hasPath());
        if (c.blocks) EXPECT_GT(a->remainingDistance(), kLongWayAtLeast);
        else EXPECT_LT(a->remainingDistance(), kLongWayAtLeast - 3);
    }
}

}  // namespace

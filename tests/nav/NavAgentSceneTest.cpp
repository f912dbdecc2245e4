// NavMeshAgent in scenes: crossing a room, stopping, switching off and on, the registry's
// view of it, moves by game code, scene changes and determinism.
#include <cmath>

#include "NavSceneFixture.h"

namespace {

using namespace navscene;
using engine::NavMeshAgent;
using engine::Quat;
using engine::Value;

// A 12 x 12 m room split by a wall from its west side to x = 3, leaving a 3 m gap at the
// east. The wall is a unit box turned a quarter about +Y and scaled: its local z runs
// along world x.
constexpr float kWallEnd = 3.0f, kWallHalfZ = 0.2f;
json RoomWithWall() {
    json wall = {{"name", "Wall"},
                 {"position", V({-1.5f, 1, 0})},
                 {"rotation", V({0, 90, 0})},
                 {"scale", V({2 * kWallHalfZ, 2, 9})},
                 {"components", json::array({{{"type", "NavStatic"}, {"walkable", false}}})}};
    return json::array({Floor("Floor", -6, -6, 6, 6), wall});
}
json Room() { return json::array({Floor("Floor", -6, -6, 6, 6)}); }

struct Crossing {
    const char* name;
    bool updateRotation;
};

// Start and goal face each other across the wall at x = -3, so the only way is east through the
// gap. Both rows check the same route; they differ in whether the agent may write the transform's
// rotation.
TEST_F(NavSceneFixture, AgentCrossesTheRoomAroundTheWall) {
    for (const Crossing& c : {Crossing{"turning", true}, Crossing{"not turning", false}}) {
        SCOPED_TRACE(c.name);
        const Vec3 goal{-3, 0, 4};
        OpenScene([&] {
            json s = RoomWithWall();
            s.push_back(Agent("Runner", {-3, 0, -4}, {{"destination", V(goal)}, {"updateRotation", c.updateRotation}}));
            return s;
        }());
        NavMeshAgent* a = Get<NavMeshAgent>("Runner");
        ASSERT_TRUE(a && a->isOnNavMesh()) << Errors();
        engine::Transform& t = At("Runner")->transform();
        float maxX = -1e9f, worstTurn = 0;
        int moving = 0, facing = 0;
        Quat before = t.rotation();
        // The callback runs after each frame and its result decides whether to go on: 750 frames
        // is the limit, and the run ends early within 0.1 m of the goal.
        Step(750, [&] {
            const Vec3 p = t.position();
            maxX = std::max(maxX, p.x);
            // The agent's disc never overlaps the wall (0.1 m slack for steering).
            const bool besideWall = std::fabs(p.z) < kWallHalfZ + a->radius - 0.1f;
            EXPECT_FALSE(besideWall && p.x < kWallEnd + a->radius - 0.1f)
                << "agent at (" << p.x << ", " << p.z << ") overlaps the wall";
            // Keeps the largest turn between two successive frames, to compare with what
            // angularSpeed allows in one frame.
            worstTurn = std::max(worstTurn, Quat::Angle(before, t.rotation()));
            before = t.rotation();
            Vec3 v = a->velocity();
            v.y = 0;
            // Slow frames are left out, since the direction of a tiny velocity says little about
            // where the agent should face.
            if (v.length() > 1.0f) {
                ++moving;
                // Both vectors are unit length, so the dot product is the cosine of the angle
                // between them; above cos 20°, about 0.94, counts as facing.
                if (engine::Dot(t.forward(), v.normalized()) > std::cos(20 * engine::kDegToRad)) ++facing;
            }
            return DistanceXZ(p, goal) > 0.1f;
        });
        EXPECT_LT(DistanceXZ(t.position(), goal), 0.3f);
        EXPECT_NEAR(t.position().y, 0.0f, 0.05f) << "on the floor's top";
        EXPECT_GT(maxX, kWallEnd) << "the path must go round the wall's end";
        EXPECT_LT(a->remainingDistance(), 0.3f);
        EXPECT_EQ(a->destination(), goal);
        if (c.updateRotation) {
            EXPECT_LE(worstTurn, a->angularSpeed * float(frameDt) + 0.01f) << "turns no faster than angularSpeed";
            // A quarter of the moving frames may miss the 20° limit, because the turn rate is
            // capped and the body lags behind at bends.
            EXPECT_GT(facing, moving * 3 / 4) << "faces its velocity most of the way";
        } else {
            // Exact on purpose: with updateRotation off, the rotation must not be written at all,
            // not even by a rounding error.
            EXPECT_EQ(worstTurn, 0.0f);
        }
    }
}

struct Stopping {
    const char* name;
    bool stoppedInScene;  ///< else stopped by the registry after 50 frames of walking
};

// Covers a stop present at load and one set on the move. In both, the agent must hold its exact
// position against another agent and later go on without being given its destination again.
TEST_F(NavSceneFixture, StoppedAgentStaysPutAndResumes) {
    for (const Stopping& c : {Stopping{"from the scene file", true}, Stopping{"while walking", false}}) {
        SCOPED_TRACE(c.name);
        const Vec3 goal{0, 0, 5};
        OpenScene([&] {
            json s = Room();
            s.push_back(Agent("Runner", {0, 0, -5}, {{"destination", V(goal)}, {"isStopped", c.stoppedInScene}}));
            s.push_back(Agent("Passer", {-4, 0, 4}));
            return s;
        }());
        NavMeshAgent* a = Get<NavMeshAgent>("Runner");
        ASSERT_TRUE(a);
        if (!c.stoppedInScene) {
            Step(50);
            Set(*a, "isStopped", Value::Bool(true));
        }
        EXPECT_TRUE(Read(*a, "isStopped").b);
        // The reference position is taken after a frame with the stop in force; from there on the
        // comparison is exact.
        Step(1);
        const Vec3 held = PositionOf("Runner");
        // Another agent walks straight through the stopped one's spot: it must not push it aside.
        NavMeshAgent* passer = Get<NavMeshAgent>("Passer");
        // Put 3 m to the west and sent 3 m to the east, the passer has the held spot on its way.
        // The 0.2 m offset in z makes them meet slightly off centre.
        ASSERT_TRUE(passer->Warp(held + Vec3{-3, 0, 0.2f}));
        ASSERT_TRUE(passer->SetDestination(held + Vec3{3, 0, 0}));
        Step(150, [&] {
            EXPECT_EQ(PositionOf("Runner"), held);
            EXPECT_EQ(a->velocity(), Vec3{});
            return true;
        });
        EXPECT_TRUE(a->hasPath()) << "a stopped agent keeps its path";
        EXPECT_EQ(a->destination(), goal);

        Set(*a, "isStopped", Value::Bool(false));
        // No SetDestination comes before this, so arriving proves that the goal survived the stop.
        Step(400, [&] { return DistanceXZ(PositionOf("Runner"), goal) > 0.1f; });
        EXPECT_LT(DistanceXZ(PositionOf("Runner"), goal), 0.3f);
    }
}

struct Switching {
    const char* name;
    std::function<void(NavMeshAgent&, bool on)> set;
};

// Both switches go through the same steps: walk, switch off, be carried by code, switch on, finish
// the walk. The checks right after each switch run before any frame, so leaving and rejoining the
// mesh must happen within the call itself.
TEST_F(NavSceneFixture, SwitchedOffAgentLeavesTheTransformAloneAndRejoinsWhereItIs) {
    const std::vector<Switching> cases = {
        {"component enabled flag", [](NavMeshAgent& a, bool on) { a.SetEnabled(on); }},
        {"object active flag", [](NavMeshAgent& a, bool on) { a.gameObject().SetActive(on); }},
    };
    for (const Switching& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 goal{4, 0, 5};
        OpenScene([&] {
            json s = Room();
            s.push_back(Agent("Runner", {-4, 0, -5}, {{"destination", V(goal)}}));
            return s;
        }());
        NavMeshAgent* a = Get<NavMeshAgent>("Runner");
        engine::Transform& t = At("Runner")->transform();
        // Gets the agent moving first, so that the zero velocity after switching off means
        // something.
        Step(30);
        c.set(*a, false);
        EXPECT_FALSE(a->isOnNavMesh());
        EXPECT_EQ(a->velocity(), Vec3{});
        const Vec3 left = t.position();
        Step(30, [&] {
            EXPECT_EQ(t.position(), left) << "nothing moves a switched-off agent";
            return true;
        });
        // Game code carries it elsewhere while it is off (a carried prisoner, a thrown officer).
        const Vec3 carried{3, 0, -4};
        // An agent still writing its transform would pull it back from here during the next five
        // frames.
        t.SetPosition(carried);
        Step(5);
        EXPECT_EQ(t.position(), carried);

        c.set(*a, true);
        EXPECT_TRUE(a->isOnNavMesh()) << Errors();
        Step(1);
        // Not exact, because the agent may already take its first step toward the goal in this
        // frame.
        EXPECT_LT(DistanceXZ(t.position(), carried), 0.2f) << "rejoins where the transform is";
        Step(300, [&] { return DistanceXZ(t.position(), goal) > 0.1f; });
        EXPECT_LT(DistanceXZ(t.position(), goal), 0.3f) << "and keeps its destination";
    }
}

// One agent is taken through a sequence in which each block starts from the state the last one
// left. Values are written by field name and read back either by name or from the component, so
// both views have to agree.
TEST_F(NavSceneFixture, DriverFieldsGetAndSetThroughTheRegistry) {
    OpenScene([] {
        json s = Room();
        s.push_back(Agent("Runner", {0, 0, -5}, {{"speed", 2.5}}));
        return s;
    }());
    NavMeshAgent* a = Get<NavMeshAgent>("Runner");
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(float(Read(*a, "speed").f), 2.5f) << "loaded from the scene";
    // The field gives the agent's own position while no destination is set, so a reader needs
    // hasPath to tell this from having arrived.
    EXPECT_EQ(Read(*a, "destination").v, PositionOf("Runner")) << "no destination: its own position";
    EXPECT_FALSE(Read(*a, "hasPath").b);

    const Vec3 goal{0, 0, 5};
    Set(*a, "destination", Value::Vector3(goal));
    EXPECT_EQ(Read(*a, "destination").v, goal);
    EXPECT_TRUE(Read(*a, "pathPending").b) << "planned in the next navigation stage";
    Step(2);
    EXPECT_TRUE(Read(*a, "hasPath").b);
    // From z = -5 to z = 5 is 10 m; the slack covers the ground made in the two frames just run.
    EXPECT_NEAR(float(Read(*a, "remainingDistance").f), 10.0f, 0.2f);

    // Speed: the agent settles at the new top speed.
    Set(*a, "speed", Value::Float(1.0));
    float fastest = 0;
    // Lets the speed settle before sampling. The lower bound on the samples also rules out an
    // agent that has simply halted.
    Step(60);
    Step(20, [&] {
        fastest = std::max(fastest, Read(*a, "velocity").v.length());
        return true;
    });
    EXPECT_LE(fastest, 1.001f);
    EXPECT_GT(fastest, 0.95f);

    Set(*a, "isStopped", Value::Bool(true));
    EXPECT_TRUE(Read(*a, "isStopped").b);
    // Read without a frame in between, so the setter itself must clear the velocity.
    EXPECT_EQ(Read(*a, "velocity").v, Vec3{}) << "zero at once";
    Set(*a, "isStopped", Value::Bool(false));

    // enabled: the driver goes through the component's own flag.
    a->SetEnabled(false);
    EXPECT_FALSE(Read(*a, "isOnNavMesh").b);
    a->SetEnabled(true);
    EXPECT_TRUE(Read(*a, "isOnNavMesh").b);

    // Operations by name.
    EXPECT_TRUE(Call(*a, "SetDestination", {Value::Vector3({3, 0, 3})}).b);
    // The point is far outside the 12 m room. The call reports failure and must not touch the
    // destination accepted just before.
    EXPECT_FALSE(Call(*a, "SetDestination", {Value::Vector3({100, 0, 100})}).b) << "no mesh in reach";
    EXPECT_EQ(a->destination(), Vec3(3, 0, 3)) << "a refused destination leaves the old one";
    EXPECT_TRUE(Call(*a, "Warp", {Value::Vector3({-4, 1, 4})}).b);
    EXPECT_LT(DistanceXZ(PositionOf("Runner"), {-4, 0, 4}), 0.01f) << "the transform moves at once";
    EXPECT_NEAR(PositionOf("Runner").y, 0.0f, 0.05f) << "snapped down to the floor";
    Call(*a, "ResetPath", {});
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(Read(*a, "remainingDistance").f, 0.0);

    // A field counts as read-only when its registry entry has no setter.
    for (const char* readOnly : {"remainingDistance", "hasPath", "pathPending", "isOnNavMesh"})
        EXPECT_FALSE(a->type().FindField(readOnly)->set) << readOnly;
}

// With no destination, steering works against the velocity that was set, so the caller has to
// write it again before every frame to keep the agent moving.
TEST_F(NavSceneFixture, VelocitySetEveryFrameDrivesTheAgentByHand) {
    OpenScene([] {
        json s = Room();
        s.push_back(Agent("Runner", {-4, 0, 0}));
        return s;
    }());
    NavMeshAgent* a = Get<NavMeshAgent>("Runner");
    Step(1);
    const Vec3 start = PositionOf("Runner");
    for (int i = 0; i < 50; ++i) {
        Set(*a, "velocity", Value::Vector3({2, 0, 0}));
        Step(1);
    }
    // Each stage starts from 2 m/s and steering (with no destination: toward rest) takes
    // off one frame's worth of acceleration.
    const float perFrame = 2.0f - a->acceleration * float(frameDt);
    // Distance is reduced speed × 50 frames × frame time. For instance, an acceleration of 8 with
    // 0.02 s frames would leave 2 - 0.16 = 1.84 m/s, or 1.84 m over the whole second.
    EXPECT_NEAR(PositionOf("Runner").x - start.x, perFrame * 50 * float(frameDt), 0.02f);
    EXPECT_NEAR(PositionOf("Runner").z, start.z, 0.01f);
    Step(50);
    EXPECT_LT(a->velocity().length(), 0.01f) << "without a destination it slows to a halt once left alone";

    a->SetStopped(true);
    const Vec3 held = PositionOf("Runner");
    Set(*a, "velocity", Value::Vector3({2, 0, 0}));
    Step(5);
    EXPECT_EQ(PositionOf("Runner"), held) << "a stopped agent ignores it";
}

struct CodeMove {
    const char* name;
    Vec3 by;
    bool warps;
};

// The agent is stopped, so any change of position comes from the code's move alone. A jump of
// about 3.6 m is taken over as the agent's new place; half of kWarpDistance is not, and the next
// frame writes the agent's own position back.
TEST_F(NavSceneFixture, MovingTheTransformByCodeWarpsPastTheThreshold) {
    const std::vector<CodeMove> cases = {
        {"a jump is a warp", {3, 0, 2}, true},
        {"a nudge is overwritten", {NavMeshAgent::kWarpDistance * 0.5f, 0, 0}, false},
    };
    for (const CodeMove& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 goal{0, 0, 5};
        OpenScene([&] {
            json s = Room();
            s.push_back(Agent("Runner", {0, 0, -5}, {{"destination", V(goal)}, {"isStopped", true}}));
            return s;
        }());
        engine::Transform& t = At("Runner")->transform();
        Step(2);
        const Vec3 held = t.position();
        t.SetPosition(held + c.by);
        Step(1);
        EXPECT_LT(engine::Distance(t.position(), c.warps ? held + c.by : held), 0.01f);
        Get<NavMeshAgent>("Runner")->SetStopped(false);
        // Run for both rows: neither the warp nor the undone nudge may lose the destination set in
        // the scene.
        Step(400, [&] { return DistanceXZ(t.position(), goal) > 0.1f; });
        EXPECT_LT(DistanceXZ(t.position(), goal), 0.3f) << "the destination is kept";
    }
}

// The scene opens with no agents, so its mesh exists before the spawn. The checks follow without a
// frame between, so the new agent must be on the mesh and accept a destination as soon as Spawn
// returns.
TEST_F(NavSceneFixture, SpawnedAgentJoinsTheBakedMeshAtOnce) {
    Template("Walker", Agent("Walker", {}));
    OpenScene(Room());
    engine::GameObject* o = world->Spawn("Walker", {2, 0, 2}, {});
    ASSERT_TRUE(o);
    NavMeshAgent* a = o->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(a->isOnNavMesh()) << Errors();
    EXPECT_TRUE(a->SetDestination({-2, 0, -2})) << "requested at once";
    Step(200, [&] { return DistanceXZ(o->transform().position(), {-2, 0, -2}) > 0.1f; });
    EXPECT_LT(DistanceXZ(o->transform().position(), {-2, 0, -2}), 0.3f);
}

TEST_F(NavSceneFixture, LaterSceneBakesItsOwnMeshAndLongLivedAgentsMoveOntoIt) {
    // Scene B is the same room without the wall, and a pillar in the north-east.
    Scene("A", [] {
        json s = RoomWithWall();
        s.push_back(Agent("Runner", {-3, 0, -4}));
        return s;
    }());
    Scene("B", [] {
        json s = Room();
        s.push_back(Wall("Pillar", 3, 3, 2, 2));
        s.push_back(Agent("Local", {4, 0, -4}, {{"destination", V({-4, 0, -4})}}));
        return s;
    }());
    Open({"A", "B"});
    ASSERT_TRUE(world->LoadSceneNow("A").ok());
    NavMeshAgent* runner = Get<NavMeshAgent>("Runner");
    // Without this the runner would go with scene A, and the pointer used below would dangle.
    world->KeepAcrossScenes(runner->gameObject());
    ASSERT_TRUE(runner->SetDestination({-3, 0, 4}));
    Step(2);
    // By way of the wall's end at x = 3 the route is about 2 × 7.2 = 14.4 m, against 8 m straight
    // through; more than 12 m shows it was planned round the wall.
    EXPECT_GT(runner->remainingDistance(), 12.0f) << "round the wall in scene A";

    // Only asks for the change, which the next frame carries out, unlike LoadSceneNow above.
    world->LoadScene("B");
    Step(1);
    ASSERT_EQ(world->activeScene(), "B");
    EXPECT_FALSE(At("Wall"));
    ASSERT_TRUE(runner->isOnNavMesh()) << Errors();
    // Gives the runner time to plan again on the new mesh; its destination was set in scene A and
    // is not repeated.
    Step(2);
    EXPECT_NEAR(runner->remainingDistance(), 8.0f, 0.5f) << "straight across: scene A's wall is gone";
    Step(300, [&] { return DistanceXZ(PositionOf("Local"), {-4, 0, -4}) > 0.1f; });
    EXPECT_LT(DistanceXZ(PositionOf("Local"), {-4, 0, -4}), 0.3f);
    EXPECT_TRUE(world->errors().empty()) << Errors();
}

TEST_F(NavSceneFixture, TwoRunsOfTheSameSceneGiveIdenticalAgentPositions) {
    // Six agents criss-crossing the room round the wall and a carved box.
    json s = RoomWithWall();
    s.push_back(Obstacle("Crate", {-4, 0, 3}, {1, 1, 1}));
    for (int i = 0; i < 6; ++i) {
        // Starts are spread from x = -4.5 to 4.5 in steps of 1.8, odd agents on the north side.
        // Each heads for the point mirrored through the room's centre, so the paths cross, at
        // speeds from 2.0 to 3.5.
        const float x = -4.5f + 1.8f * float(i);
        s.push_back(Agent("Agent" + std::to_string(i), {x, 0, i % 2 ? 4.5f : -4.5f},
                          {{"destination", V({-x, 0, i % 2 ? -4.5f : 4.5f})}, {"speed", 2.0 + 0.3 * i}}));
    }
    std::vector<std::uint64_t> runs[2];
    for (auto& hashes : runs) {
        OpenScene(s);
        // Hashing every 60 frames instead of once at the end narrows a difference down to the
        // stretch where it first appears.
        for (int k = 0; k < 4; ++k) {
            Step(60);
            hashes.push_back(world->StateHash());
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Two runs in which nothing happens would match as well, so the state must also have changed
    // within a run.
    EXPECT_NE(runs[0].front(), runs[0].back()) << "the agents moved";
}

}  // namespace

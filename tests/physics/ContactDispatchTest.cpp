// Collision and trigger hooks as components hear them, from scenes in JSON.
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::Vec3;
using nlohmann::json;

class ContactDispatch : public SceneFixture {};

// ---- a dropped ball --------------------------------------------------------------------------

struct DropCase {
    const char* name;
    float height;  ///< metres from the ball's bottom to the floor
};

class DroppedBall : public SceneFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedBall, EntersOnceWithTheImpactSpeedOnBothSides) {
    const float h = GetParam().height;
    Open(json::array({Floor(), Ball("Ball", V(0, 0.5f + h, 0))}));
    // The time to fall h metres is sqrt(2h / g), about 0.45 s for one metre. It is turned into
    // whole frames and rounded up, and 40 more frames let the ball settle and gather stays.
    Step(int(std::ceil(std::sqrt(2 * h / 9.81f) / kFrame)) + 40);
    const auto log = Take();
    ASSERT_EQ(Count(log, "Ball", "CollisionEnter", "Floor"), 1);
    ASSERT_EQ(Count(log, "Floor", "CollisionEnter", "Ball"), 1);
    EXPECT_EQ(Count(log, "Ball", "CollisionExit"), 0) << "a ball of bounciness 0 stays down";
    EXPECT_GT(Count(log, "Ball", "CollisionStay", "Floor"), 10);

    // The speed after a free fall of h metres: about 4.4 m/s from one metre, 7.7 from three and
    // 9.9 from five.
    const float expected = std::sqrt(2 * 9.81f * h);
    for (const Heard& e : log) {
        if (e.hook != "CollisionEnter") continue;
        // Other minus this: the floor sees the ball coming down, the ball sees the floor coming up.
        const float sign = e.listener == "Ball" ? 1.0f : -1.0f;
        // The sign turns both views into one positive speed. For the one metre drop the ball hears
        // about +4.4 and the floor -4.4, and both compare with 4.4. The 5 percent allows for a
        // fall made of discrete steps.
        EXPECT_NEAR(e.relativeVelocity.y * sign, expected, 0.05f * expected) << e.listener;
        EXPECT_NEAR(e.relativeVelocity.x, 0, 1e-4f);
        // Guards the indexing of the first contact below.
        ASSERT_FALSE(e.contacts.empty());
        // Normals point from the other object toward the listener.
        EXPECT_NEAR(e.contacts[0].normal.y, sign, 1e-3f) << e.listener;
        // On a surface, give or take how deep the ball got in its last step.
        EXPECT_NEAR(e.contacts[0].point.y, 0, expected * 0.02f + 0.01f);
    }
    // The floor's top is at 0, so a resting ball's centre is one radius, 0.5, above it.
    EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Heights, DroppedBall,
                         ::testing::Values(DropCase{"OneMetre", 1}, DropCase{"ThreeMetres", 3}, DropCase{"FiveMetres", 5}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- a kinematic body moved into a trigger -----------------------------------------------------

struct MoveCase {
    const char* name;
    bool moveByTransform;  ///< else Rigidbody::MovePosition
};

class KinematicIntoTrigger : public SceneFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(KinematicIntoTrigger, EntersOnceOnBothSidesAndExitsWhenItLeaves) {
    Open(json::array({
        {{"name", "Zone"}, {"position", V(5, 1, 0)},
         {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(2, 2, 2)}}, {{"type", "ContactProbe"}}}}},
        {{"name", "Mover"}, {"position", V(0, 1, 0)},
         {"components",
          {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "SphereCollider"}, {"radius", 0.25}}, {{"type", "ContactProbe"}}}}},
    }));
    auto* mover = Get<engine::Rigidbody>("Mover");
    std::vector<Heard> log;
    for (int frame = 0; frame < 100; ++frame) {  // 0.1 m per frame: in at about x = 3.75, out past 6.25
        // Each target starts from the position the last step left, so the 100 moves add up to 10
        // metres only if every one of them took effect. The end position is checked below.
        const Vec3 next = PositionOf("Mover") + Vec3{0.1f, 0, 0};
        if (GetParam().moveByTransform) At("Mover")->transform().SetPosition(next);
        else mover->MovePosition(next);
        Step();
        // Take empties the log, so the events of each step are appended to one list covering the
        // whole passage.
        for (const Heard& h : Take()) log.push_back(h);
    }
    EXPECT_EQ(Count(log, "Zone", "TriggerEnter", "Mover"), 1);
    EXPECT_EQ(Count(log, "Mover", "TriggerEnter", "Zone"), 1);
    EXPECT_EQ(Count(log, "Zone", "TriggerExit", "Mover"), 1);
    EXPECT_EQ(Count(log, "Mover", "TriggerExit", "Zone"), 1);
    // The overlap lasts from x = 3.75 to 6.25, which is 2.5 m or about 25 frames. Asking for more
    // than 15 leaves room for the frames at either end.
    EXPECT_GT(Count(log, "Zone", "TriggerStay", "Mover"), 15);
    EXPECT_EQ(Count(log, "Zone", "CollisionEnter"), 0) << "a trigger never collides";
    EXPECT_NEAR(PositionOf("Mover").x, 10.0f, 1e-3f);
    EXPECT_NEAR(PositionOf("Mover").y, 1.0f, 1e-6f) << "a kinematic body is moved only by its owner";
}

INSTANTIATE_TEST_SUITE_P(Ways, KinematicIntoTrigger,
                         ::testing::Values(MoveCase{"Transform", true}, MoveCase{"MovePosition", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- a collider that stops running inside a trigger -----------------------------------------

struct LeaveCase {
    // One way for a ball to stop touching the zone without moving out of it, and how to undo it.
    const char* name;
    std::function<void(SceneFixture&)> leave;
    // An expected count, 0 or 1. It is 0 when the ball's object is destroyed or inactive, since
    // its probe then no longer runs.
    int ballHearsExit;  ///< the ball's own object still runs and hears it
    std::function<void(SceneFixture&)> back;  ///< brings it back, when possible
};

class LeavingInsideATrigger : public SceneFixture, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingInsideATrigger, ExitsOnceAtOnceAndEntersAgainWhenBack) {
    // The ball starts in the middle of the zone and has no gravity, so it would stay inside for
    // good. An exit can then only come from the leave action.
    Open(json::array({
        {{"name", "Zone"}, {"position", V(0, 1, 0)},
         {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(4, 4, 4)}}, {{"type", "ContactProbe"}}}}},
        Ball("Ball", V(0, 1, 0), {{"useGravity", false}}),
    }));
    Step(3);
    auto log = Take();
    ASSERT_EQ(Count(log, "Zone", "TriggerEnter", "Ball"), 1);
    ASSERT_EQ(Count(log, "Ball", "TriggerEnter", "Zone"), 1);

    GetParam().leave(*this);
    Step();  // a destroy happens at the end of this frame; the rest at once
    log = Take();
    EXPECT_EQ(Count(log, "Zone", "TriggerExit", "Ball"), 1);
    EXPECT_EQ(Count(log, "Ball", "TriggerExit", "Zone"), GetParam().ballHearsExit);
    // For each exit in the log, everything after it is searched for a stay. Order matters here,
    // which the counts above cannot show.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].hook != "TriggerExit") continue;
        for (std::size_t j = i + 1; j < log.size(); ++j) EXPECT_NE(log[j].hook, "TriggerStay") << "a stay after the exit";
    }
    Step(3);
    EXPECT_TRUE(Take().empty()) << "nothing more once it has left";
    // An empty function means there is no way back: a destroyed ball cannot be brought in again.
    if (!GetParam().back) return;
    GetParam().back(*this);
    Step(2);
    log = Take();
    EXPECT_EQ(Count(log, "Zone", "TriggerEnter", "Ball"), 1);
    // The log was emptied before the return, so an exit here would be a new one, wrongly sent
    // while the ball is inside.
    EXPECT_EQ(Count(log, "Zone", "TriggerExit"), 0);
}

// The first two ways stop the whole object, so only the zone hears the exit. The last two take
// away just the collider; the ball's probe goes on running and hears it too. After ColliderRemoved
// the ball comes back with a new collider at its default settings, not the old one.
INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingInsideATrigger,
    ::testing::Values(
        LeaveCase{"Destroyed", [](SceneFixture& f) { f.world->Destroy(f.At("Ball")); }, 0, nullptr},
        LeaveCase{"Deactivated", [](SceneFixture& f) { f.At("Ball")->SetActive(false); }, 0,
                  [](SceneFixture& f) { f.At("Ball")->SetActive(true); }},
        LeaveCase{"ColliderDisabled", [](SceneFixture& f) { f.Get<engine::SphereCollider>("Ball")->SetEnabled(false); }, 1,
                  [](SceneFixture& f) { f.Get<engine::SphereCollider>("Ball")->SetEnabled(true); }},
        LeaveCase{"ColliderRemoved", [](SceneFixture& f) { f.At("Ball")->RemoveComponent<engine::SphereCollider>(); }, 1,
                  [](SceneFixture& f) { f.At("Ball")->AddComponent<engine::SphereCollider>(); }}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- the layer matrix ---------------------------------------------------------------------------

struct LayerCase {
    const char* name;
    int floorLayer, ballLayer;
    json ignore;  ///< the project's ignoreCollisions
    bool lands;
};

class LayerMatrixFromProject : public SceneFixture, public ::testing::WithParamInterface<LayerCase> {};

// The ball starts one metre above its resting height of 0.5. If the layers ignore each other it
// must drop from 1.5 to below -1 instead, a fall of 2.5 m that takes about 0.71 s, so the steps
// have to last longer than that.
TEST_P(LayerMatrixFromProject, DecidesWhetherTheBallLands) {
    const LayerCase& c = GetParam();
    Open(json::array({Floor("Floor", c.floorLayer), Ball("Ball", V(0, 1.5f, 0), json::object(), c.ballLayer)}),
         {{"layers", {{"8", "Props"}, {"9", "Ghosts"}}}, {"ignoreCollisions", c.ignore}});
    Step(40);
    const auto log = Take();
    EXPECT_EQ(Count(log, "Ball", "CollisionEnter", "Floor"), c.lands ? 1 : 0);
    if (c.lands) EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.02f);
    else EXPECT_LT(PositionOf("Ball").y, -1.0f);
}

// OtherLayersCollide ignores a different pair, to show that one entry does not spread to other
// layers. IgnoredByName lists its layers as 9 then 8, so neither the order within a pair nor the
// choice of name or number may matter. LayerWithItself shows that a layer can be set to ignore its
// own members.
INSTANTIATE_TEST_SUITE_P(
    Pairs, LayerMatrixFromProject,
    ::testing::Values(LayerCase{"SameLayerByDefault", 0, 0, json::array(), true},
                      LayerCase{"OtherLayersCollide", 8, 9, json::array({json::array({0, 9})}), true},
                      LayerCase{"IgnoredByNumber", 8, 9, json::array({json::array({8, 9})}), false},
                      LayerCase{"IgnoredByName", 8, 9, json::array({json::array({"Ghosts", "Props"})}), false},
                      LayerCase{"LayerWithItself", 9, 9, json::array({json::array({9, 9})}), false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ContactDispatch, LayerChangeTakesEffectAtTheNextStep) {
    Open(json::array({Floor(), Ball("Ball", V(0, 0.5f, 0))}), {{"ignoreCollisions", json::array({json::array({0, 9})})}});
    // The ball begins at rest height, so these steps establish the contact that the layer change
    // must end. The Take that follows throws away the enters and stays heard so far.
    Step(10);
    Take();
    At("Ball")->SetLayer(9);
    Step(20);
    const auto log = Take();
    EXPECT_EQ(Count(log, "Ball", "CollisionExit", "Floor"), 1);
    EXPECT_EQ(Count(log, "Floor", "CollisionExit", "Ball"), 1);
    EXPECT_LT(PositionOf("Ball").y, 0.0f) << "it falls through once the layers no longer meet";
}

// ---- handlers that change the world mid-dispatch -----------------------------------------------

struct HandlerCase {
    const char* name;
    /// Runs in the first enter the ball "A" hears (from "B"), with both objects.
    std::function<void(SceneFixture&, engine::GameObject& a, engine::GameObject& b)> act;
};

class HandlerChangesTheWorld : public SceneFixture, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerChangesTheWorld, NothingCrashesAndOtherPairsAreServed) {
    // Only the case that spawns an object uses this template. It is set up before Open for all of
    // them.
    Template("Spark", {{"name", "Spark"},
                       {"components", {{{"type", "Rigidbody"}}, {{"type", "SphereCollider"}, {"radius", 0.1}}, {{"type", "ContactProbe"}}}}});
    // Two pairs of balls meeting head-on in the same step, far apart, on a floor.
    auto ball = [](const char* name, float x, float vx) {
        json b = Ball(name, V(x, 0.5f, 0), {{"useGravity", false}});
        // Relies on Ball putting its Rigidbody first in the list of components.
        b["components"][0]["velocity"] = V(vx, 0, 0);
        return b;
    };
    // Each pair starts 2 m apart with radii of 0.5, leaving a gap of 1 m that closes at 4 m/s, so
    // both meet after about 0.25 s. Equal gaps and speeds put both meetings in the same step, so
    // A's handler runs while the other pair's events are also due.
    Open(json::array({Floor(), ball("A", -1, 2), ball("B", 1, -2), ball("C", 9, 2), ball("D", 11, -2)}),
         {{"ignoreCollisions", json::array({json::array({0, 7})})}});
    // Long enough for the first contacts with the floor to be heard and thrown away, but short of
    // the meeting at about 0.25 s. If the balls met here, the action below would be set too late
    // and never run.
    Step(10);
    Take();
    engine::ObjectRef a = At("A"), b = At("B");
    int acted = 0;
    // Every probe calls this for every event, so it filters for A's enter with B. The counter
    // makes it act once only, even if the action itself leads to another enter.
    ContactProbe::action = [&](ContactProbe& p, const Heard& h) {
        if (acted || p.gameObject().name != "A" || h.hook != "CollisionEnter" || h.other != "B") return;
        ++acted;
        GetParam().act(*this, *a, *b);
    };
    std::vector<Heard> log;
    for (int i = 0; i < 40; ++i) {
        Step();
        for (const Heard& h : Take()) log.push_back(h);
    }
    // The action is static and holds references to this test's locals, so it must be cleared
    // before they go out of scope.
    ContactProbe::action = nullptr;
    // Without this the test could pass with no handler having run, as the limits on exits below
    // also hold when nothing happens.
    ASSERT_EQ(acted, 1);
    EXPECT_EQ(Count(log, "C", "CollisionEnter", "D"), 1) << "the other pair is still served";
    EXPECT_EQ(Count(log, "D", "CollisionEnter", "C"), 1);
    // Whatever A's handler did, B hears an exit only after an enter.
    EXPECT_LE(Count(log, "B", "CollisionExit", "A"), Count(log, "B", "CollisionEnter", "A"));
    EXPECT_LE(Count(log, "A", "CollisionExit", "B"), 1);
}

// Each action touches objects whose contact is being dispatched at that moment. Destroy waits for
// the end of the frame, while deactivating and removing components take effect at once, so both
// kinds of timing are covered.
INSTANTIATE_TEST_SUITE_P(
    Actions, HandlerChangesTheWorld,
    ::testing::Values(
        HandlerCase{"DestroysBoth", [](SceneFixture& f, engine::GameObject& a, engine::GameObject& b) {
                        f.world->Destroy(&a);
                        f.world->Destroy(&b);
                    }},
        HandlerCase{"DeactivatesBoth", [](SceneFixture&, engine::GameObject& a, engine::GameObject& b) {
                        a.SetActive(false);
                        b.SetActive(false);
                    }},
        HandlerCase{"RemovesBothColliders", [](SceneFixture&, engine::GameObject& a, engine::GameObject& b) {
                        a.RemoveComponent<engine::SphereCollider>();
                        b.RemoveComponent<engine::SphereCollider>();
                    }},
        HandlerCase{"RemovesBothBodies", [](SceneFixture&, engine::GameObject& a, engine::GameObject& b) {
                        a.RemoveComponent<engine::Rigidbody>();
                        b.RemoveComponent<engine::Rigidbody>();
                    }},
        HandlerCase{"SpawnsBetweenThem", [](SceneFixture& f, engine::GameObject&, engine::GameObject&) {
                        ASSERT_NE(f.world->Spawn("Spark", Vec3{0, 2, 0}, engine::Quat{}), nullptr);
                    }},
        HandlerCase{"MovesBothToAnIgnoredLayer", [](SceneFixture&, engine::GameObject& a, engine::GameObject& b) {
                        // The project ignores layers 0 and 7 together, so this cuts both balls off
                        // from the floor during dispatch. Layer 7 is not set to ignore itself, and
                        // with gravity off the balls do not fall.
                        a.SetLayer(7);
                        b.SetLayer(7);
                    }},
        HandlerCase{"PushesBothApart", [](SceneFixture&, engine::GameObject& a, engine::GameObject& b) {
                        a.GetComponent<engine::Rigidbody>()->AddForce({-5, 0, 0}, engine::ForceMode::VelocityChange);
                        b.GetComponent<engine::Rigidbody>()->AddForce({5, 0, 0}, engine::ForceMode::VelocityChange);
                    }},
        HandlerCase{"GivesItsChildABody", [](SceneFixture&, engine::GameObject& a, engine::GameObject&) {
                        // A new body takes over the collider: the shape is replaced mid-dispatch.
                        a.GetComponent<engine::Rigidbody>()->isKinematic = true;
                        a.RemoveComponent<engine::Rigidbody>();
                        // The force goes to a body that was created a moment ago and has not been
                        // through a step yet.
                        a.AddComponent<engine::Rigidbody>()->AddForce({0, 1, 0}, engine::ForceMode::VelocityChange);
                    }}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- a child collider's contacts reach the body's object ----------------------------------------

TEST_F(ContactDispatch, ChildTriggerIsHeardByItsObjectAndByTheBodysObject) {
    // The radar's box reaches from z = 1 to 5 and belongs to the officer's body, as Radar has
    // none. The ball has a radius of 0.5 and moves at 4 m/s from z = 8, so it enters the box after
    // 2.5 m, about 0.63 s, and reaches the capsule at z = 0.8 after 7.2 m, about 1.8 s. The loop
    // has to run longer than that.
    Open(json::array({
        Floor(),
        {{"name", "Officer"}, {"position", V(0, 1, 0)},
         {"components",
          {{{"type", "Rigidbody"}, {"isKinematic", true}},
           {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}},
           {{"type", "ContactProbe"}}}},
         {"children",
          {{{"name", "Radar"},
            {"components",
             {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(2, 1, 4)}, {"center", V(0, 0, 3)}},
              {{"type", "ContactProbe"}}}}}}}},
        Ball("Player", V(0, 1, 8), {{"useGravity", false}, {"velocity", V(0, 0, -4)}}),
    }));
    std::vector<Heard> log;
    for (int i = 0; i < 120; ++i) {
        Step();
        for (const Heard& h : Take()) log.push_back(h);
    }
    // Into the field of view first: the radar and the officer both hear it, once each.
    EXPECT_EQ(Count(log, "Radar", "TriggerEnter", "Player"), 1);
    EXPECT_EQ(Count(log, "Officer", "TriggerEnter", "Player"), 1);
    // For a trigger the ball is told the child that holds the collider, not the object with the
    // body.
    EXPECT_EQ(Count(log, "Player", "TriggerEnter", "Radar"), 1);
    // Then into the officer himself: only the officer's object hears that one.
    EXPECT_EQ(Count(log, "Officer", "CollisionEnter", "Player"), 1);
    // No other object is named, so this rules out a collision with anything at all. Contacts of
    // the officer's own capsule must not go down to a child.
    EXPECT_EQ(Count(log, "Radar", "CollisionEnter"), 0);
    EXPECT_EQ(Count(log, "Player", "CollisionEnter", "Officer"), 1);
    // The order within the step: the radar's object before the body's object.
    std::vector<std::string> first;
    // Only the enters are kept, in the order heard. The comparison therefore also proves there
    // were exactly three in the whole run.
    for (const Heard& h : log)
        if (h.hook == "TriggerEnter") first.push_back(h.listener);
    EXPECT_EQ(first, (std::vector<std::string>{"Radar", "Officer", "Player"}));
    // The capsule's surface is at z = 0.3, so a ball whose centre is still beyond it has not
    // passed through.
    EXPECT_GT(PositionOf("Player").z, 0.3f) << "the kinematic officer stops the ball";
}

TEST_F(ContactDispatch, AHitOnABodysChildColliderNamesTheBodysObject) {
    // An officer's capsule lives on a child: what the ball hits is the officer, so the
    // ball's hook must see the officer's object (its tag, its components).
    Open(json::array({
        Floor(),
        {{"name", "Officer"}, {"position", V(0, 1, 0)},
         {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}}},
         {"children",
          {{{"name", "Standing"}, {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}}}}}}}},
        Ball("Player", V(0, 1, 3), {{"useGravity", false}, {"velocity", V(0, 0, -4)}}),
    }));
    std::vector<Heard> log;
    // The ball touches the capsule at z = 0.8, after 2.2 m at 4 m/s or 0.55 s, so the 60 steps
    // must cover more than that.
    for (int i = 0; i < 60; ++i) {
        Step();
        for (const Heard& h : Take()) log.push_back(h);
    }
    // A solid hit names the object that has the Rigidbody, unlike a trigger, which names the child
    // with the collider. The child's name must not turn up as well, or the hit would be reported
    // twice.
    EXPECT_EQ(Count(log, "Player", "CollisionEnter", "Officer"), 1);
    EXPECT_EQ(Count(log, "Player", "CollisionEnter", "Standing"), 0);
}

}  // namespace
}  // namespace physics_test

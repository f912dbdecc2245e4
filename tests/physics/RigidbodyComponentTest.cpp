// Rigidbody and colliders as components: fields from scene JSON, forces, constraints,
// kinematic bodies, compounds, and bodies and colliders coming and going at run time.
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::ForceMode;
using engine::Rigidbody;
using engine::Vec3;
using nlohmann::json;

// The subclass adds nothing and exists to give these TEST_F tests their own suite name. gtest
// builds a fresh fixture per test, so neither the content folder nor the World carries over from
// one test to the next.
class RigidbodyComponent : public SceneFixture {};

// Compares component by component, so a failure shows which axis is off. With `tol` 0 this demands
// exact equality, which the kinematic test below uses.
void ExpectNear(Vec3 got, Vec3 want, float tol, const std::string& what = {}) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// ---- a push: an explosion force of radius 0 ------------------------------------------------------

struct PushCase {
    // gtest appends this to the test name, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char* name;
    float force, mass;
    Vec3 centreFromBody;  ///< where the centre is, relative to the body
    // With 0 the distance has no effect: the piece 100 m away expects the full force. With 10 the
    // share falls with distance, to 0.5 at 5 m and 0 at 11 m.
    float radius;
    float share;  ///< of force × 0.02 / mass the body gets
};

class RigidbodyPush : public SceneFixture, public ::testing::WithParamInterface<PushCase> {};

TEST_P(RigidbodyPush, ChangesVelocityByForceTimesStepOverMassAwayFromTheCentreInOneStep) {
    const PushCase& c = GetParam();
    // Gravity is off, so the push is the one thing that can change the velocity.
    Open(json::array({Ball("Body", V(0, 5, 0), {{"mass", c.mass}, {"useGravity", false}})}));
    auto* rb = Get<Rigidbody>("Body");
    // The centre is worked out from the body's starting point, so {0, 5, 0} must match the
    // position given in the scene above.
    rb->AddExplosionForce(c.force, Vec3{0, 5, 0} + c.centreFromBody, c.radius);
    Step();
    const Vec3 away = (c.centreFromBody * -1.0f).normalized();
    // OfficerKnockedDown: 1 × 75 × 0.02 / 80 = 0.01875 m/s along +x, as the centre is at -x.
    // LightPieceFarAway: 2 × 0.02 / 0.01 = 4 m/s along -z.
    const Vec3 expected = away * (c.share * c.force * 0.02f / c.mass);
    // The tolerance has a fixed and a relative part: 5e-4 for the 4 m/s case, while
    // BeyondTheRadius expects zero and keeps just the fixed 1e-4.
    ExpectNear(rb->velocity(), expected, 1e-4f + 1e-4f * expected.length());
    // Three more steps without a new push: a force that stayed on would bring the velocity to four
    // times the expected value.
    Step(3);
    ExpectNear(rb->velocity(), expected, 1e-4f + 1e-4f * expected.length(), "a force acts for one step only");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RigidbodyPush,
    ::testing::Values(PushCase{"OfficerKnockedDown", 75, 80, {-3, 0, 0}, 0, 1},
                      PushCase{"DoorBurstOpen", 50, 1, {1, -1, 2}, 0, 1},
                      PushCase{"LightPieceFarAway", 2, 0.01f, {0, 0, 100}, 0, 1},
                      PushCase{"HalfWayToTheRadius", 10, 1, {5, 0, 0}, 10, 0.5f},
                      PushCase{"BeyondTheRadius", 10, 1, {11, 0, 0}, 10, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- force modes -------------------------------------------------------------------------------

struct ModeCase {
    const char* name;
    ForceMode mode;
    // The step length and the mass are already worked in, so a change to either the 2 kg below or
    // the 0.02 s frame means changing these numbers too.
    float dvPerUnit;  ///< velocity change of a 2 kg body per unit of the argument
};

class RigidbodyForceModes : public SceneFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RigidbodyForceModes, ChangeVelocityAsTheModeSays) {
    Open(json::array({Ball("Body", V(0, 5, 0), {{"mass", 2}, {"useGravity", false}})}));
    auto* rb = Get<Rigidbody>("Body");
    rb->AddForce({3, 0, 0}, GetParam().mode);
    Step();
    // For the argument 3 this gives 0.03 m/s for Force, 0.06 for Acceleration, 1.5 for Impulse and
    // 3 for VelocityChange. Force and Impulse divide by the mass of 2, the other two don't.
    EXPECT_NEAR(rb->velocity().x, 3 * GetParam().dvPerUnit, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Modes, RigidbodyForceModes,
                         ::testing::Values(ModeCase{"Force", ForceMode::Force, 0.02f / 2},
                                           ModeCase{"Acceleration", ForceMode::Acceleration, 0.02f},
                                           ModeCase{"Impulse", ForceMode::Impulse, 1.0f / 2},
                                           ModeCase{"VelocityChange", ForceMode::VelocityChange, 1.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(RigidbodyComponent, OperationsAreCallableByName) {
    Open(json::array({Ball("Body", V(0, 5, 0), {{"useGravity", false}})}));
    auto* rb = Get<Rigidbody>("Body");
    const engine::OpDesc* op = rb->type().FindOp("AddForce");
    ASSERT_NE(op, nullptr);
    // The arguments go in as generic Values in the order of AddForce's parameters, with the enum
    // passed as its integer.
    op->invoke(*rb, {engine::Value::Vector3({0, 0, 4}), engine::Value::Int(int(ForceMode::VelocityChange))});
    Step();
    EXPECT_NEAR(rb->velocity().z, 4, 1e-5f);
    const engine::FieldDesc* v = rb->type().FindField("velocity");
    ASSERT_NE(v, nullptr);
    v->set(*rb, engine::Value::Vector3({1, 0, 0}));
    // Read back without a step in between, so the setter must take effect at once for the getter.
    EXPECT_NEAR(v->get(*rb).v.x, 1, 1e-6f);
}

// ---- constraints -------------------------------------------------------------------------------

struct FreezeCase {
    const char* name;
    // Merged into the Rigidbody's JSON, so it can hold either the separate freeze flags or the
    // combined `constraints` number.
    json fields;     ///< freeze flags as data
    int constraints; ///< what they add up to
};

class RigidbodyFrozenAxes : public SceneFixture, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(RigidbodyFrozenAxes, StayFrozenUnderPushesAndTurns) {
    json body = GetParam().fields;
    body["useGravity"] = false;
    // The lambda copies `body` and adds the type to make the Rigidbody entry. The box has three
    // different side lengths, so its moment of inertia differs from axis to axis, unlike a ball's.
    Open(json::array({{{"name", "Body"}, {"position", V(0, 5, 0)},
                       {"components", {[&] { json b = body; b["type"] = "Rigidbody"; return b; }(),
                                       {{"type", "BoxCollider"}, {"size", V(1, 0.5f, 2)}}}}}}));
    auto* rb = Get<Rigidbody>("Body");
    // Checked before any push or step: the flags from the data must already be merged into the one
    // integer, as the loop below picks its expectations from the same bits.
    ASSERT_EQ(rb->constraints, GetParam().constraints);
    rb->AddForce({1, 2, 3}, ForceMode::VelocityChange);
    rb->AddTorque({2, 3, 1}, ForceMode::VelocityChange);
    // Applied off centre, so it turns the body as well: the offset (0.5, 0, 1) crossed with (0, 5,
    // 0) gives (-5, 0, 2.5), a tilt about x and z on top of the torque above.
    rb->AddForceAtPosition({0, 5, 0}, {0.5f, 5, 1}, ForceMode::Impulse);
    // 25 steps are 0.5 s, long enough for a free axis to pass the 0.1 m limit: at 1 m/s, x covers
    // about 0.5 m.
    Step(25);
    const Vec3 p = PositionOf("Body");
    const Vec3 w = rb->angularVelocity();
    namespace C = engine::RigidbodyConstraints;
    const int k = GetParam().constraints;
    const Vec3 start{0, 5, 0};
    const float moved[3] = {p.x - start.x, p.y - start.y, p.z - start.z};
    const float spin[3] = {w.x, w.y, w.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Shifting the X flag by the axis number gives the Y and Z flags, which relies on the
        // three being neighbouring bits in that order. The rotation flags below rely on the same.
        if (k & (C::FreezePositionX << axis)) {
            // Exact zero, not a tolerance: a frozen axis may not drift at all, even under the
            // off-centre impulse.
            EXPECT_EQ(moved[axis], 0.0f) << "position axis " << axis;
        } else {
            EXPECT_GT(std::fabs(moved[axis]), 0.1f) << "position axis " << axis;
        }
        // There is no else branch, because the spin left on a free axis isn't predicted here.
        if (k & (C::FreezeRotationX << axis)) {
            EXPECT_EQ(spin[axis], 0.0f) << "rotation axis " << axis;
        }
    }
    // The mask is compared with the whole of FreezeRotation, since a plain non-zero test would
    // also let in HeightAndTilt, which may still turn about y. Zero spin at the end wouldn't show
    // a turn made earlier, so the orientation is compared with the identity too.
    if ((k & C::FreezeRotation) == C::FreezeRotation) {
        EXPECT_LT(engine::Quat::Angle(At("Body")->transform().rotation(), engine::Quat{}), 1e-3f);
    }
}

// HeightAndTilt and PositionXZ name their flags one by one, while AllRotationAsBits gives the
// number directly. Both ways must end in the same kind of integer in `constraints`.
INSTANTIATE_TEST_SUITE_P(
    Sets, RigidbodyFrozenAxes,
    ::testing::Values(FreezeCase{"None", json::object(), 0},
                      FreezeCase{"HeightAndTilt", {{"freezePositionY", true}, {"freezeRotationX", true}, {"freezeRotationZ", true}},
                                 engine::RigidbodyConstraints::FreezePositionY | engine::RigidbodyConstraints::FreezeRotationX |
                                     engine::RigidbodyConstraints::FreezeRotationZ},
                      FreezeCase{"AllRotationAsBits", {{"constraints", 56}}, engine::RigidbodyConstraints::FreezeRotation},
                      FreezeCase{"PositionXZ", {{"freezePositionX", true}, {"freezePositionZ", true}},
                                 engine::RigidbodyConstraints::FreezePositionX | engine::RigidbodyConstraints::FreezePositionZ}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(RigidbodyComponent, ConstraintsSetAtRunTimeApplyFromTheNextStep) {
    Open(json::array({Floor(), Ball("Ball", V(0, 3, 0))}));
    Step(5);
    auto* rb = Get<Rigidbody>("Ball");
    // The ball is already falling when the axis is frozen, so the constraint has to stop a moving
    // body, not just hold a resting one.
    rb->constraints = engine::RigidbodyConstraints::FreezePositionY;
    const float y = PositionOf("Ball").y;
    Step(20);
    EXPECT_NEAR(PositionOf("Ball").y, y, 1e-5f) << "held at its height in mid-air";
    rb->constraints = 0;
    // 60 steps are 1.2 s, time for the rest of the drop. The ball then rests at its radius, 0.5,
    // since the floor's top is at y = 0.
    Step(60);
    EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.02f);
}

// ---- kinematic bodies ----------------------------------------------------------------------------

TEST_F(RigidbodyComponent, KinematicBodyMovedByItsTransformPushesADynamicOne) {
    Open(json::array({
        Floor(),
        {{"name", "Pusher"}, {"position", V(-2, 0.5f, 0)},
         {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}}}},
        {{"name", "Crate"}, {"position", V(0, 0.5f, 0)},
         {"components", {{{"type", "Rigidbody"}, {"mass", 5}}, {{"type", "BoxCollider"}}}}},
    }));
    for (int i = 0; i < 60; ++i) {  // 3 m at 2.5 m/s
        // Moved before the step in every frame, so the physics sees a series of small moves rather
        // than one jump through the crate.
        At("Pusher")->transform().Translate({0.05f, 0, 0}, true);
        Step();
    }
    // -2 + 60 × 0.05 = 1.0, to be met closely even with the 5 kg crate in the way.
    EXPECT_NEAR(PositionOf("Pusher").x, 1.0f, 1e-4f) << "nothing pushes a kinematic body back";
    // With the pusher's centre at 1.0 and two half widths of 0.5, the crate's centre belongs near
    // 2.0. The limit of 1.9 leaves room for some overlap.
    EXPECT_GT(PositionOf("Crate").x, 1.9f) << "the crate is pushed ahead of it";
    EXPECT_NEAR(PositionOf("Crate").y, 0.5f, 0.05f);
}

TEST_F(RigidbodyComponent, MakingABodyDynamicLetsItFallAndKinematicAgainHoldsIt) {
    Open(json::array({Floor(), Ball("Door", V(0, 3, 0), {{"isKinematic", true}})}));
    Step(20);
    // Exact equality: gravity must not move a kinematic body at all in 20 steps.
    EXPECT_EQ(PositionOf("Door").y, 3.0f);
    auto* rb = Get<Rigidbody>("Door");
    rb->isKinematic = false;
    rb->AddExplosionForce(50, Vec3{-1, 3, 0}, 0);  // the same frame: applied to a dynamic body
    Step();
    // 50 × 0.02 / 1 = 1 m/s at the default mass of 1. Just x is compared, because gravity is now
    // acting on y.
    EXPECT_NEAR(rb->velocity().x, 50 * 0.02f, 1e-4f);
    Step(10);
    rb->isKinematic = true;
    // One step lets the new flag take effect before the position is recorded. Taken earlier,
    // `held` might miss a last move.
    Step();
    const Vec3 held = PositionOf("Door");
    Step(10);
    ExpectNear(PositionOf("Door"), held, 0, "kinematic again: it stays where it was");
    ExpectNear(rb->velocity(), {}, 0);
}

// ---- transforms, scale, compounds ----------------------------------------------------------

TEST_F(RigidbodyComponent, TeleportingTheTransformMovesTheBodyAndKeepsItsVelocity) {
    Open(json::array({Ball("Ball", V(0, 5, 0), {{"useGravity", false}, {"velocity", V(1, 0, 0)}})}));
    // The ball has covered about 0.1 m by now, so the teleport below replaces a position that was
    // already changing.
    Step(5);
    At("Ball")->transform().SetPosition({10, 5, 0});
    Step();
    // One step at 1 m/s from the new place: 10 + 1 × 0.02 = 10.02. A body that ignored the
    // transform would be near 0.12.
    EXPECT_NEAR(PositionOf("Ball").x, 10.02f, 1e-4f);
    EXPECT_NEAR(Get<Rigidbody>("Ball")->velocity().x, 1, 1e-5f);
}

TEST_F(RigidbodyComponent, ShapesFollowTheObjectsScale) {
    Open(json::array({Floor(),
                      {{"name", "Big"}, {"position", V(0, 3, 0)}, {"scale", V(2, 2, 2)},
                       {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}}}},
                      {{"name", "Flat"}, {"position", V(4, 3, 0)}, {"scale", V(3, 0.5f, 3)},
                       {"components", {{{"type", "Rigidbody"}}, {{"type", "SphereCollider"}}}}}}));
    Step(80);
    // The default box is 1 m high, so at scale 2 its centre rests at 1.0.
    EXPECT_NEAR(PositionOf("Big").y, 1.0f, 0.02f);
    // Radius 0.5 × 3 = 1.5, although the scale along y is just 0.5.
    EXPECT_NEAR(PositionOf("Flat").y, 1.5f, 0.02f) << "a sphere takes the largest axis";
    // Shrinking at run time re-builds the shape; the body lands on the smaller box.
    At("Big")->transform().SetLocalScale({1, 1, 1});
    Step(60);
    EXPECT_NEAR(PositionOf("Big").y, 0.5f, 0.02f);
}

TEST_F(RigidbodyComponent, AChildColliderFollowsItsBodyMovedAndIsReshapedWhenTheBodyIsScaled) {
    // A kinematic cart steered by its transform, a box on a child to its left. Moving the
    // cart carries the box; scaling it while it moves grows the box and moves it out.
    Open(json::array({{{"name", "Cart"}, {"position", V(0, 3, 0)},
                       {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}}},
                       {"children", {{{"name", "Left"}, {"position", V(-1, 0, 0)}, {"components", {{{"type", "BoxCollider"}}}}}}}}}));
    Step();
    // Looks straight down from y = 10 and compares the hit with the child object, not the cart. No
    // hit counts as false.
    auto hitsLeft = [this](float x, float z) {
        const auto hit = physics().Raycast({x, 10, z}, {0, -1, 0});
        return hit && hit->gameObject == At("Cart/Left");
    };
    for (int i = 1; i <= 3; ++i) {
        At("Cart")->transform().SetPosition({0, 3, float(i)});
        Step();
    }
    EXPECT_TRUE(hitsLeft(-1, 3)) << "carried along";
    // At z = 3 the box spans 2.5 to 3.5, so a hit at z = 0 would mean a shape left at the starting
    // place.
    EXPECT_FALSE(hitsLeft(-1, 0)) << "not left behind";
    // Position and scale change in the same frame, so one step has to deal with both the move and
    // the new shape.
    At("Cart")->transform().SetPosition({0, 3, 4});
    At("Cart")->transform().SetLocalScale({2, 2, 2});
    Step();
    // At scale 2 the box is centred at x = -2 and spans -3 to -1. Unscaled it spanned -1.5 to
    // -0.5, so the old shape would fail both checks: a miss at -2.9 and a hit at -0.6.
    EXPECT_TRUE(hitsLeft(-2.9f, 4)) << "twice as far out and twice as big";
    EXPECT_FALSE(hitsLeft(-0.6f, 4));
}

TEST_F(RigidbodyComponent, ChildCollidersWithoutABodyJoinTheNearestBodyAbove) {
    Open(json::array({
        Floor(),
        {{"name", "Cart"}, {"position", V(0, 3, 0)},
         {"components", {{{"type", "Rigidbody"}, {"constraints", 56}}}},
         {"children",
          {{{"name", "Left"}, {"position", V(-1, 0, 0)}, {"components", {{{"type", "BoxCollider"}}}}},
           {{"name", "Right"}, {"position", V(1, 0, 0)}, {"components", {{{"type", "BoxCollider"}}}}}}}},
    }));
    Step(80);
    // The cart has no collider of its own, so coming to rest at half a box height shows that the
    // children's shapes belong to its body.
    EXPECT_NEAR(PositionOf("Cart").y, 0.5f, 0.02f) << "both boxes carry the cart";
    auto* cart = Get<Rigidbody>("Cart");
    EXPECT_EQ(Get<engine::BoxCollider>("Cart/Left")->attachedRigidbody(), cart);
    EXPECT_EQ(Get<engine::BoxCollider>("Cart/Right")->attachedRigidbody(), cart);
    // Three colliders but two bodies: the children's boxes don't get bodies of their own.
    EXPECT_EQ(physics().physicsWorld().BodyCount(), 2u) << "the floor and one compound";
    const auto hit = physics().Raycast({1, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    // A hit on a compound names the child that owns the collider, while `rigidbody` names the cart
    // above it.
    EXPECT_EQ(hit->gameObject, At("Cart/Right"));
    EXPECT_EQ(hit->rigidbody, cart);

    // The right box gets a body of its own: it leaves the compound and drops on its own.
    At("Cart/Right")->AddComponent<Rigidbody>();
    // Once it has no parent, the object is found as "Right" instead of "Cart/Right", as the
    // lookups below do.
    At("Cart/Right")->transform().SetParent(nullptr);
    At("Cart")->transform().SetPosition({0, 0.5f, 5});
    Step(30);
    // The collider must switch from the cart's body to the new one on its own object, which is now
    // the nearest.
    EXPECT_EQ(Get<engine::BoxCollider>("Right")->attachedRigidbody(), Get<Rigidbody>("Right"));
    EXPECT_NEAR(PositionOf("Right").x, 1, 0.05f);
    EXPECT_NEAR(PositionOf("Right").y, 0.5f, 0.02f);
    EXPECT_NEAR(PositionOf("Cart").z, 5, 0.05f);
}

TEST_F(RigidbodyComponent, ABodyUnderAnotherBodysObjectMovesOnItsOwn) {
    Open(json::array({{{"name", "Parent"}, {"position", V(0, 5, 0)},
                       {"components", {{{"type", "BoxCollider"}}}},
                       {"children",
                        {{{"name", "Child"}, {"position", V(3, 0, 0)},
                          {"components", {{{"type", "Rigidbody"}, {"useGravity", false}}, {{"type", "SphereCollider"}}}}}}}}}));
    // A first step with just the child's body in place, so that the parent's body really does come
    // second.
    Step();
    At("Parent")->AddComponent<Rigidbody>();  // the parent's body comes after the child's
    Step(30);
    EXPECT_LT(PositionOf("Parent").y, 3.5f);
    // The parent's transform falls while the child's world position stays, so the child's local
    // offset has to change to make up for it.
    EXPECT_NEAR(PositionOf("Parent/Child").y, 5.0f, 1e-4f) << "not carried down by its parent";
    EXPECT_NEAR(PositionOf("Parent/Child").x, 3.0f, 1e-4f);
}

// ---- coming and going at run time ---------------------------------------------------------------

TEST_F(RigidbodyComponent, AStaticColliderGivenABodyFallsAndLosingItStopsWhereItIs) {
    Open(json::array({Floor(), {{"name", "Crate"}, {"position", V(0, 4, 0)}, {"components", {{{"type", "BoxCollider"}}}}}}));
    Step(10);
    EXPECT_EQ(PositionOf("Crate").y, 4.0f) << "static until it has a body";
    At("Crate")->AddComponent<Rigidbody>();
    Step(20);
    // Read in mid-fall, just before the body is removed, for the exact comparison below.
    const float y = PositionOf("Crate").y;
    EXPECT_LT(y, 3.5f);
    At("Crate")->RemoveComponent<Rigidbody>();
    Step(20);
    EXPECT_EQ(PositionOf("Crate").y, y) << "static again, where the body left it";
    // A ball dropped on it lands on it: the collider is still there.
    At("Crate")->AddComponent<Rigidbody>();
    // The crate itself falls the rest of the way. Coming to rest at half its height shows that its
    // BoxCollider outlived the removal of the body.
    Step(80);
    EXPECT_NEAR(PositionOf("Crate").y, 0.5f, 0.02f);
}

TEST_F(RigidbodyComponent, AWallThatLosesItsColliderLetsTheBallThrough) {
    Open(json::array({Floor(),
                      {{"name", "Wall"}, {"position", V(0, 1, 2)}, {"components", {{{"type", "BoxCollider"}, {"size", V(4, 2, 0.2f)}}}}},
                      Ball("Ball", V(0, 0.5f, 0), {{"velocity", V(0, 0, 3)}})}));
    Step(40);
    // The wall's near face is at z = 1.9, so a ball of radius 0.5 stops at about 1.4.
    EXPECT_LT(PositionOf("Ball").z, 1.5f) << "stopped by the wall";
    At("Wall")->RemoveComponent<engine::BoxCollider>();
    // The wall has taken the ball's speed, so it is given again. Otherwise the ball could stay put
    // even with the way clear.
    Get<Rigidbody>("Ball")->SetVelocity({0, 0, 3});
    Step(40);
    // The wall's far face was at 2.1, so beyond 3.0 the whole ball is clear of where it stood.
    EXPECT_GT(PositionOf("Ball").z, 3.0f);
}

TEST_F(RigidbodyComponent, PiecesBrokenOffAWallFlyFromTheSameFrame) {
    json pieces = json::array();
    // The pieces are plain objects without a collider or body until they break off. Half a metre
    // wide and 1 m apart, they don't touch one another.
    for (int i = 0; i < 4; ++i) pieces.push_back({{"name", "Piece"}, {"position", V(float(i) - 1.5f, 0, 0)}, {"scale", V(0.5f, 0.5f, 0.5f)}});
    Open(json::array({Floor(), {{"name", "Wall"}, {"position", V(0, 2, 0)},
                                {"components", {{{"type", "BoxCollider"}, {"size", V(4, 1, 1)}}}}, {"children", pieces}}}));
    Step(2);
    engine::GameObject* wall = At("Wall");
    const Vec3 centre{0, 2, -1};
    std::vector<engine::GameObject*> broken;
    // The children are collected first, because SetParent(nullptr) in the next loop takes them out
    // of the list being walked.
    for (int i = 0; i < wall->transform().childCount(); ++i) broken.push_back(&wall->transform().GetChild(i)->gameObject());
    for (engine::GameObject* p : broken) {
        p->AddComponent<engine::BoxCollider>();
        auto* rb = p->AddComponent<Rigidbody>();
        // The mass is set after the component is added but before the push, and the push must use
        // it: at the default mass of 1 the speed would be 0.04 m/s instead of 4.
        rb->mass = 0.01f;
        rb->AddExplosionForce(2, centre, 0);
        p->transform().SetParent(nullptr);
    }
    // The pieces start inside the wall's 4 × 1 × 1 box. Its collider has to go before the step, or
    // they would collide with it instead of flying free.
    wall->RemoveComponent<engine::BoxCollider>();
    world->Destroy(wall, 4);
    Step();
    for (engine::GameObject* p : broken) {
        auto* rb = p->GetComponent<Rigidbody>();
        const Vec3 away = (p->transform().position() - centre).normalized();
        // 2 N on 10 g for one step: 4 m/s away from the centre, plus one step of gravity.
        const Vec3 v = rb->velocity();
        EXPECT_NEAR(v.length(), 4, 0.3f);
        // A cosine above 0.95 allows about 18 degrees, which covers the slight downward bend from
        // gravity.
        EXPECT_GT(engine::Dot(v.normalized(), away), 0.95f);
    }
}

struct NewBodyCase {
    const char* name;
    std::function<void(Rigidbody&)> act;  ///< on a body added this frame, before any step
    float vx;                             ///< its x velocity after one step, m/s (no gravity)
};

class PushesOnANewBody : public SceneFixture, public ::testing::WithParamInterface<NewBodyCase> {};

TEST_P(PushesOnANewBody, ActInTheOrderTheyWereMade) {
    Open(json::array());
    engine::GameObject& o = world->CreateObject("Piece");
    o.AddComponent<engine::BoxCollider>();
    auto* rb = o.AddComponent<Rigidbody>();
    // These fields change after AddComponent and before any step, so the pushes in `act` must work
    // with 2 kg and no gravity rather than the defaults.
    rb->useGravity = false;
    rb->mass = 2;
    GetParam().act(*rb);
    Step();
    EXPECT_NEAR(rb->velocity().x, GetParam().vx, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PushesOnANewBody,
    ::testing::Values(
        NewBodyCase{"VelocityThenImpulse",
                    [](Rigidbody& r) {
                        // Velocity first, then 4 / 2 = 2 m/s added by the impulse: 1 + 2 = 3.
                        r.SetVelocity({1, 0, 0});
                        r.AddForce({4, 0, 0}, ForceMode::Impulse);
                    },
                    3},
        NewBodyCase{"ImpulseThenVelocity",
                    [](Rigidbody& r) {
                        r.AddForce({4, 0, 0}, ForceMode::Impulse);
                        // Setting the velocity replaces what the impulse gave, so 1 is left.
                        // Applying stored pushes after stored velocities would give 3.
                        r.SetVelocity({1, 0, 0});
                    },
                    1},
        NewBodyCase{"ReadInBetweenBuildsIt",
                    [](Rigidbody& r) {
                        r.AddForce({4, 0, 0}, ForceMode::Impulse);
                        // No step has run yet, but the getter must already include 4 / 2 = 2 m/s.
                        // The force after it must still count, adding 100 × 0.02 / 2 = 1.
                        EXPECT_NEAR(r.velocity().x, 2, 1e-6f) << "a read sees the push";
                        r.AddForce({100, 0, 0});
                    },
                    2 + 100 * 0.02f / 2},
        NewBodyCase{"ExplosionAndTorque",
                    [](Rigidbody& r) {
                        // The centre lies at -x, so the push is along +x: 10 × 0.02 / 2 = 0.1 m/s.
                        // The torque that follows must leave this linear velocity alone.
                        r.AddExplosionForce(10, {-5, 0, 0}, 0);
                        r.AddTorque({0, 1, 0}, ForceMode::VelocityChange);
                    },
                    10 * 0.02f / 2}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- data ---------------------------------------------------------------------------------------

TEST_F(RigidbodyComponent, FieldsComeFromDataAndGoIntoSpawnedCopies) {
    // Written before Open, because Open is what loads the templates folder.
    Template("Debris", {{"name", "Debris"},
                        {"components",
                         {{{"type", "Rigidbody"}, {"mass", 0.5}, {"drag", 2}, {"angularDrag", 1}, {"useGravity", false},
                           {"collisionDetection", "Continuous"}, {"freezeRotationY", true}},
                          {{"type", "CapsuleCollider"}, {"radius", 0.2}, {"height", 1}, {"direction", "Z"}, {"center", V(0, 0.1f, 0)},
                           {"isTrigger", false}}}}});
    Open(json::array());
    engine::GameObject* d = world->Spawn("Debris", {0, 2, 0}, {});
    ASSERT_NE(d, nullptr);
    auto* rb = d->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 0.5f);
    EXPECT_EQ(rb->drag, 2.0f);
    EXPECT_EQ(rb->collisionDetection, engine::CollisionDetectionMode::Continuous);
    EXPECT_EQ(rb->constraints, engine::RigidbodyConstraints::FreezeRotationY);
    const engine::PhysicsWorld& w = physics().physicsWorld();
    // Read without a step after Spawn, so the body must already carry the template's values. The
    // checks above cover the component's fields, those below the physics world's own copy.
    const engine::BodyId body = rb->body();
    EXPECT_EQ(w.Mass(body), 0.5f);
    EXPECT_EQ(w.LinearDrag(body), 2.0f);
    EXPECT_EQ(w.AngularDrag(body), 1.0f);
    EXPECT_FALSE(w.UseGravity(body));
    EXPECT_TRUE(w.Continuous(body));
    EXPECT_EQ(w.FreezeRotation(body), engine::Axes::Y);
    // Drag 2: v *= 1 / (1 + 2 × 0.02) per step.
    rb->SetVelocity({1, 0, 0});
    Step();
    EXPECT_NEAR(rb->velocity().x, 1 / 1.04f, 1e-5f);
}

TEST_F(RigidbodyComponent, BadValuesAreReportedAndReplaced) {
    Open(json::array({Ball("Ball", V(0, 2, 0), {{"mass", -1}})}));
    Step();
    EXPECT_EQ(Get<Rigidbody>("Ball")->mass, 1.0f);
    auto* rb = Get<Rigidbody>("Ball");
    // Mass was bad in the scene data, drag is made bad at run time. Both must be caught, the
    // second by the next step.
    rb->drag = -3;
    Step();
    EXPECT_EQ(rb->drag, 0.0f);
    // Exactly two after two steps: the bad mass is reported once, not again in the second step.
    ASSERT_EQ(world->errors().size(), 2u);
    EXPECT_EQ(world->errors()[0], "scenes/Test.json: Ball: Rigidbody.mass: -1 must be > 0; keeping 1");
    EXPECT_EQ(world->errors()[1], "scenes/Test.json: Ball: Rigidbody.drag: -3 must be >= 0; keeping 0");
}

TEST_F(RigidbodyComponent, PhysicsInstalledDuringPlayTakesInTheRunningComponents) {
    // The same setup as Open but without InstallPhysics, so the components start in a world that
    // has no physics.
    Write("project.json", json{{"scenes", {"Test"}}}.dump());
    Write("scenes/Test.json", json{{"objects", json::array({Floor(), Ball("Ball", V(0, 2, 0))})}}.dump());
    engine::Project p;
    ASSERT_TRUE(engine::Project::Load(dir, p).ok());
    // The project is moved into the World, so `p` isn't used after this.
    world = std::make_unique<engine::World>(std::move(p));
    ASSERT_TRUE(world->LoadSceneNow("Test").ok());
    Step(5);
    EXPECT_EQ(PositionOf("Ball").y, 2.0f) << "no physics yet";
    engine::InstallPhysics(*world);
    // A second install must hand back the existing subsystem rather than a new one.
    EXPECT_EQ(&engine::InstallPhysics(*world), &physics()) << "installed once";
    Step(60);
    EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.02f);
    // Exactly one enter: the ball has to meet the floor as a new contact and not lose and regain
    // it while settling. The floor's own probe logs too, but under the listener "Floor".
    EXPECT_EQ(Count(Take(), "Ball", "CollisionEnter", "Floor"), 1);
}

TEST_F(RigidbodyComponent, SleepAndWakeUp) {
    Open(json::array({Floor(), Ball("Ball", V(0, 0.5f, 0))}));
    auto* rb = Get<Rigidbody>("Ball");
    Step();
    rb->Sleep();
    // No step between the call and the check: Sleep and WakeUp must show in IsSleeping at once.
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

}  // namespace
}  // namespace physics_test

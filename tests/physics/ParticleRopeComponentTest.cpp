// The ParticleRope component in a scene: a ball hanging from an anchor, length changes,
// many steps in one frame, re-attaching and detaching ends.
#include <algorithm>
#include <cmath>

#include "engine/physics/ParticleRope.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::ParticleRope;
using engine::RopeEnd;
using engine::Vec3;
using nlohmann::json;

/// An anchor at (0, 3, 0), a ball of radius 0.25 hanging 2 m below it on its attachment
/// point "Ball/Connect" (the ball's top), a floor at y = 0 and the rope between them.
json RopeScene(float mass = 30, int segments = 16, bool anchorIsBody = false, float length = 2) {
    // For length 2 the ball's centre is at 0.75 and its top, where the rope ends, at 1.0. The rope
    // thus starts exactly at its rest length, with 0.5 m of air below the ball. Without
    // anchorIsBody the anchor is a bare object with no components.
    json anchor = {{"name", "Anchor"}, {"position", V(0, 3, 0)}, {"components", json::array()}};
    if (anchorIsBody)
        anchor["components"] = {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "SphereCollider"}, {"radius", 0.1}}};
    return json::array({
        Floor(),
        anchor,
        {{"name", "Ball"}, {"position", V(0, 3 - length - 0.25f, 0)},
         {"components", {{{"type", "Rigidbody"}, {"mass", mass}}, {{"type", "SphereCollider"}, {"radius", 0.25}}}},
         {"children", {{{"name", "Connect"}, {"position", V(0, 0.25f, 0)}}}}},
        {{"name", "Rope"},
         {"components",
          {{{"type", "ParticleRope"}, {"first", "Anchor"}, {"last", "Ball/Connect"}, {"restLength", length}, {"segments", segments}}}}},
    });
}

class ParticleRopeComponent : public SceneFixture {
public:
    ParticleRope& rope() { return *Get<ParticleRope>("Rope"); }
    // The straight distance between the two attachment objects, not the way along the particles; a
    // sagging rope shows up in pathLength() instead.
    float EndToEnd() { return Distance(PositionOf("Anchor"), PositionOf("Ball/Connect")); }
    /// The largest distance of any particle from the anchor.
    float Reach() {
        float r = 0;
        for (Vec3 p : rope().positions()) r = std::max(r, Distance(p, PositionOf("Anchor")));
        return r;
    }
};

struct HangCase {
    const char* name;
    float mass;
    int segments;
    bool anchorIsBody;
};

class HangingBallOnARope : public ParticleRopeComponent, public ::testing::WithParamInterface<HangCase> {};

TEST_P(HangingBallOnARope, KeepsTheRopeWithinFivePercentOfItsRestLength) {
    const HangCase& c = GetParam();
    Open(RopeScene(c.mass, c.segments, c.anchorIsBody));
    float worst = 0, worstPath = 0;
    for (int i = 0; i < 100; ++i) {
        Step();
        // The 2 is RopeScene's default length. The worst value over the whole run counts, in both
        // directions, so a brief stretch or slump beyond 0.1 m fails even if the rope settles
        // later.
        worst = std::max(worst, std::fabs(EndToEnd() / 2 - 1));
        worstPath = std::max(worstPath, std::fabs(rope().pathLength() / 2 - 1));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_LT(worstPath, 0.05f);
    // n segments have n + 1 particles, so 4 segments give 5.
    ASSERT_EQ(rope().positions().size(), std::size_t(c.segments + 1));
    EXPECT_NEAR(rope().positions().front().y, 3, 1e-4f) << "the first end sits on the anchor";
    // On the floor the ball's centre would be at 0.25, far outside the margin around 0.75.
    EXPECT_NEAR(PositionOf("Ball").y, 0.75f, 0.1f) << "held up, not on the floor";
    EXPECT_LT(Get<engine::Rigidbody>("Ball")->velocity().length(), 0.05f) << "at rest";
}

INSTANTIATE_TEST_SUITE_P(Cases, HangingBallOnARope,
                         ::testing::Values(HangCase{"HeavyBallFromAPoint", 30, 16, false},
                                           HangCase{"HeavyBallFromAKinematicBody", 30, 16, true},
                                           HangCase{"LightBallManySegments", 1, 32, false},
                                           HangCase{"HeavyBallFewSegments", 30, 4, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct LengthCase {
    const char* name;
    std::function<void(ParticleRope&)> change;
};

class RopeLengthChange : public ParticleRopeComponent, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RopeLengthChange, FromTwoToFourMetresSettlesWithinASecondInsideTenMetres) {
    Open(RopeScene(30, 16, false, 2));
    // Lift the anchor so the longer rope still hangs clear of the floor.
    At("Anchor")->transform().SetPosition({0, 6, 0});
    // Keeps the 2 m between anchor and ball top, 6 and 4. At 4 m the ball then hangs at 1.75; with
    // the anchor left at 3 it would need to be below the floor.
    At("Ball")->transform().SetPosition({0, 6 - 2.25f, 0});
    Step(20);
    GetParam().change(rope());
    float reach = 0;
    for (int i = 0; i < 50; ++i) {  // one second
        Step();
        reach = std::max(reach, Reach());
        // One check covers three components, since a NaN or an infinity in one of them makes the
        // sum non-finite.
        for (Vec3 p : rope().positions()) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
    }
    EXPECT_LT(reach, 10.0f);
    EXPECT_NEAR(rope().currentLength(), 4.0f, 1e-4f);
    EXPECT_NEAR(EndToEnd(), 4.0f, 0.2f);
    EXPECT_LT(Get<engine::Rigidbody>("Ball")->velocity().length(), 0.5f) << "settled";
}

// The field case makes no call on the component, so the rope has to notice the new value while
// stepping. The last case goes through the reflected operation, with its argument wrapped in a
// Value.
INSTANTIATE_TEST_SUITE_P(Ways, RopeLengthChange,
                         ::testing::Values(LengthCase{"SetLength", [](ParticleRope& r) { r.SetLength(4); }},
                                           LengthCase{"Field", [](ParticleRope& r) { r.restLength = 4; }},
                                           LengthCase{"OperationByName",
                                                      [](ParticleRope& r) {
                                                          r.type().FindOp("SetLength")->invoke(r, {engine::Value::Float(4)});
                                                      }}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ParticleRopeComponent, EightStepsInOneFrameStayStable) {
    Open(RopeScene());
    Step(10);
    for (int frame = 0; frame < 25; ++frame) {
        // The anchor jumps round a 1.5 m circle once per frame; each frame runs 8 steps.
        const float a = float(frame) * 0.7f;
        At("Anchor")->transform().SetPosition({1.5f * std::cos(a), 3, 1.5f * std::sin(a)});
        world->RunFrame(0.16, false);
        // 0.16 s at 0.02 s a step is 8 steps, so the first frame ends at 10 + 8 = 18. Without this
        // check the test could pass while running fewer steps per frame than it means to.
        ASSERT_EQ(physics().stepCount(), std::uint32_t(10 + 8 * (frame + 1)));
        for (Vec3 p : rope().positions()) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
        // After the first frame the anchor jumps about 1.03 m at a time, half the rope's length,
        // and by the end of the frame the rope must be back within 5% of its 2 m.
        EXPECT_LT(Reach(), 2.0f * 1.05f);
        EXPECT_LE(EndToEnd(), 2.0f * 1.05f);
        EXPECT_LT(Get<engine::Rigidbody>("Ball")->velocity().length(), 30.0f);
    }
}

TEST_F(ParticleRopeComponent, AMovingKinematicAnchorDragsTheBall) {
    Open(RopeScene(30, 16, true));
    for (int i = 0; i < 75; ++i) {  // 3 m to the right in 1.5 s
        At("Anchor")->transform().Translate({0.04f, 0, 0}, true);
        Step();
        ASSERT_LE(EndToEnd(), 2.0f * 1.05f);
    }
    // The anchor ends at x = 3. The ball may lag or swing, so it has to cover just half of that;
    // the limit inside the loop is what keeps it from falling too far behind.
    EXPECT_GT(PositionOf("Ball").x, 1.5f);
}

TEST_F(ParticleRopeComponent, DetachedTheBallFallsAndAttachedAgainItIsReeledBackUp) {
    Open(RopeScene());
    Step(10);
    rope().Detach(RopeEnd::Last);
    Step(60);
    EXPECT_NEAR(PositionOf("Ball").y, 0.25f, 0.02f) << "on the floor";
    EXPECT_EQ(rope().positions().size(), 17u) << "the rope hangs on from the anchor";
    // The rope keeps its 2 m when an end is let go, so its free end hangs at 3 - 2 = 1.
    EXPECT_NEAR(rope().positions().back().y, 1.0f, 0.1f);

    // The ball's top is now at 0.5, which is 2.5 m from the anchor. The rope is attached half a
    // metre too long and has to pull the ball up, for which it gets 3 s.
    rope().Attach(RopeEnd::Last, At("Ball/Connect"));
    Step(150);
    EXPECT_NEAR(EndToEnd(), 2.0f, 0.1f) << "reeled in to its length, lifting the ball";
    EXPECT_GT(PositionOf("Ball").y, 0.6f);
}

TEST_F(ParticleRopeComponent, AnEndOnAPlainObjectFollowsItsTransform) {
    Open(RopeScene(1));
    Step(5);
    At("Anchor")->transform().SetPosition({0.5f, 3.2f, 0});
    // A single step has to be enough: the end sits on the new position at once and doesn't ease
    // towards it.
    Step();
    const Vec3 first = rope().positions().front();
    EXPECT_NEAR(first.x, 0.5f, 1e-5f);
    EXPECT_NEAR(first.y, 3.2f, 1e-5f);
}

TEST_F(ParticleRopeComponent, AnEndWhoseObjectIsDestroyedHangsFree) {
    Open(RopeScene());
    Step(5);
    // The end isn't detached first, so the rope itself has to cope with an attachment object that
    // is gone, and go on stepping.
    world->Destroy(At("Anchor"));
    Step(60);
    EXPECT_NEAR(PositionOf("Ball").y, 0.25f, 0.02f) << "nothing holds the ball";
    for (Vec3 p : rope().positions()) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

}  // namespace
}  // namespace physics_test

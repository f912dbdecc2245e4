// The rope rig: its ends pinned to the player's and the ball's Connect points at start,
// the ball dragged behind a moving player, swinging and staying on its rope, and the ball
// let go at the escape.
#include <algorithm>
#include <cmath>

#include "engine/physics/ParticleRope.h"
#include "player/Bomb.h"
#include "player/Rope.h"
#include "tests/player/PlayerFixture.h"

namespace player_test {
namespace {

using engine::GameObject;
using engine::ParticleRope;
using engine::Rigidbody;
using engine::Vec3;

constexpr float kLength = 2.5f;

/// The rope rig: an empty parent, the rope on its child (as the loadout finds it).
json Rig(int lengthBall = 0) {
    json rope = {{"name", "Rope"},
                 {"components",
                  {{{"type", "ParticleRope"}, {"restLength", kLength}, {"segments", 12}},
                   {{"type", "Rope"}, {"LengthBall", lengthBall}, {"OPA_Character", "First"}, {"OPA_Bomb", "Last"}}}}};
    return {{"name", "Chain"}, {"children", json::array({rope})}};
}

class RopeRig : public PlayerFixture {
public:
    ParticleRope& rope() { return *Get<ParticleRope>("Chain/Rope"); }
    /// Moves the (kinematic) player by `v` m/s for `frames` frames, calling `each` after every frame.
    template <class F>
    void Drag(Vec3 v, int frames, F&& each) {
        for (int i = 0; i < frames; ++i) {
            engine::Transform& t = At("Player")->transform();
            t.SetPosition(t.position() + v * 0.02f);
            Step();
            each();
        }
    }
    float Stretch() { return Distance(PositionOf("Player/Connect"), PositionOf("Ball/Connect")); }
};

TEST_F(RopeRig, PinsTheRopeToThePlayersAndTheBallsConnectPoints) {
    Open(json::array({physics_test::Floor(), Level(), Player(V(0, 1, 0)), Ball(V(0, 0.5f, -2), true), Rig()}));
    Step();
    EXPECT_EQ(rope().first.get(), At("Player/Connect"));
    EXPECT_EQ(rope().last.get(), At("Ball/Connect"));
    const auto& pin = *Get<player::Rope>("Chain/Rope");
    EXPECT_EQ(pin.Character.get(), At("Player"));
    ASSERT_EQ(pin.Bomb.size(), 1u);
}

TEST_F(RopeRig, ARigWhoseBallIsMissingPinsOnlyThePlayersEnd) {
    Open(json::array({physics_test::Floor(), Level(), Player(V(0, 1, 0)), Ball(V(0, 0.5f, -2), true), Rig(3)}));
    Step(5);
    EXPECT_EQ(rope().first.get(), At("Player/Connect"));
    EXPECT_EQ(rope().last.get(), nullptr);
}

TEST_F(RopeRig, TheBallTrailsAMovingPlayerSwingsWhenHeTurnsAndStaysOnItsRope) {
    Open(json::array({physics_test::Floor(), Level(), Player(V(0, 1, 0)), Ball(V(0, 0.5f, -2), true), Rig()}));
    Step(20);
    float worst = 0, sideways = 0;
    auto watch = [&] { worst = std::max(worst, Stretch()); };
    Drag({0, 0, 5}, 100, watch);  // 2 s straight ahead at 5 m/s
    EXPECT_GT(PositionOf("Ball").z, 6) << "dragged along";
    EXPECT_LT(PositionOf("Ball").z, PositionOf("Player").z) << "behind the player";
    Drag({5, 0, 0}, 75, [&] {
        watch();
        sideways = std::max(sideways, std::fabs(Get<Rigidbody>("Ball")->velocity().x));
    });
    EXPECT_GT(sideways, 3) << "swung round after the turn";
    EXPECT_LT(worst, kLength * 1.1f) << "never further than its rope lets it";
    EXPECT_NEAR(PositionOf("Ball").y, 0.5f, 0.05f) << "on its plane";
}

TEST_F(RopeRig, ABallLetGoStaysWhereItIsWhileThePlayerRunsOn) {
    Open(json::array({physics_test::Floor(), Level(), Player(V(0, 1, 0)), Ball(V(0, 0.5f, -2), true), Rig()}));
    Step(20);
    Drag({0, 0, 4}, 25, [] {});
    // The escape, as the player starts it: the ball kinematic and marked, then let go.
    auto& ball = *Get<player::Bomb>("Ball");
    ball.UnConnect = true;
    Get<Rigidbody>("Ball")->isKinematic = true;
    ball.UnConnectRope();
    const Vec3 left = PositionOf("Ball");
    Drag({0, 0, 4}, 100, [] {});
    EXPECT_LT(Distance(PositionOf("Ball"), left), 1e-3f);
    GameObject* connect = At("Connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_GT(Distance(PositionOf("Ball"), PositionOf("Player")), kLength * 2) << "the rope no longer holds it";
    EXPECT_LT(Distance(connect->transform().position(), PositionOf("Player/Connect")), kLength * 1.1f)
        << "the rope's end went with Connect";
}

}  // namespace
}  // namespace player_test

// The tutorial's guidance on the real content, played through the automation driver: the
// first hint and its hand from the start; the guard's knock-down (staged with `call`) brings
// the message, a 1.5 s freeze the held joystick cannot break and the wall's removal; then the
// second hint whose hand points at the prison, and the prison bricks blinking every 0.5 s
// until the prison opens, which also takes the second hint away; and all of it only once.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/game/DriverFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "level/MainGame.h"

namespace test {
namespace {

using nlohmann::json;

const char* const kHintMove = "拖动屏幕 带着铁球跑\n甩动铁球 砸倒警察！";
const char* const kHintPrison = "砸碎闪烁的墙\n救出囚犯！";
const char* const kHintGuardDown = "太棒了！警察被砸倒了！";

class GuideTutorialTest : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        Cmd("load", {{"scene", "Tutorial"}});
    }
    bool Shown(const std::string& path) { return Get(path, "GameObject", "activeInHierarchy") == true; }
    void Advance(double s) { Cmd("advance", {{"seconds", s}}); }
    json PlayerAt() { return Get("Player", "Transform", "position"); }
    void KnockDownTheGuard() {
        Cmd("call", {{"path", "Tutorial Level/Police"}, {"component", "Police"}, {"op", "Death"}, {"args", json::array({"Player"})}});
        Cmd("step");
    }
    void OpenThePrison() { Cmd("call", {{"path", "Tutorial Level/Prison"}, {"component", "Prison"}, {"op", "Open"}, {"args", json::array()}}); }
    /// The colour of the first brick of the prison's left wall (the recipe's pieces).
    engine::Color BrickColour() {
        engine::GameObject* wall = host.world()->FindPath("Tutorial Level/Prison/Left");
        if (!wall || wall->transform().childCount() == 0) {
            ADD_FAILURE() << "no bricks on the prison's left wall";
            return {};
        }
        auto* mesh = wall->transform().GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>();
        return mesh ? mesh->color : engine::Color{};
    }
    std::vector<engine::Color> SignalColors() {
        std::vector<engine::Color> out;
        for (const json& c : Get("MainGuide", "MainGuide", "SignalColors")) out.push_back({c[0], c[1], c[2], c[3]});
        return out;
    }
};

void ExpectColour(const engine::Color& got, const engine::Color& want, const char* when) {
    EXPECT_NEAR(got.r, want.r, 1e-5) << when;
    EXPECT_NEAR(got.g, want.g, 1e-5) << when;
    EXPECT_NEAR(got.b, want.b, 1e-5) << when;
}

TEST_F(GuideTutorialTest, HintsFreezeWallAndBlinkingComeInOrderOnce) {
    // The first hint and its hand greet the player; the rest waits; the wall stands.
    EXPECT_TRUE(Shown("Canvas/Guide/Hint Move"));
    EXPECT_TRUE(Shown("Canvas/Guide/Hand Move"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Prison"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hand Prison"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Guard Down"));
    EXPECT_TRUE(Shown("Guide Wall"));
    EXPECT_EQ(Get("Canvas/Guide/Hint Move", "Text", "text"), kHintMove);
    EXPECT_EQ(Get("Canvas/Guide/Hint Prison", "Text", "text"), kHintPrison);
    EXPECT_EQ(Get("Canvas/Guide/Hint Guard Down", "Text", "text"), kHintGuardDown);
    const engine::Color untouched = BrickColour();

    // The finger on the joystick starts play and walks the player up the yard.
    Cmd("joystick", {{"x", 0}, {"y", 1}});
    Advance(0.5);
    ASSERT_EQ(Get("MainGame", "MainGame", "StartGame"), true);
    EXPECT_GT(PlayerAt()[2].get<double>(), -1.5);

    bool running = false;
    for (const engine::Animator* a : host.world()->FindPath("Player")->GetComponentsInChildren<engine::Animator>(true))
        running = running || a->GetBool("IsRunning");
    EXPECT_TRUE(running) << "the player runs before the guard goes down";

    KnockDownTheGuard();
    EXPECT_EQ(Get("MainGuide", "MainGuide", "DisabledWall"), true);
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Move"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hand Move"));
    EXPECT_TRUE(Shown("Canvas/Guide/Hint Guard Down"));
    EXPECT_FALSE(Shown("Guide Wall"));
    EXPECT_EQ(Get("Player", "PlayerController", "enabled"), false);
    EXPECT_EQ(Get("Player", "Rigidbody", "isKinematic"), true);
    for (const engine::Animator* a : host.world()->FindPath("Player")->GetComponentsInChildren<engine::Animator>(true))
        EXPECT_FALSE(a->GetBool("IsRunning")) << "every animator of the player's outfit stops running";

    // For 1.5 s the player does not move, whatever the joystick does (held, let go, pressed
    // again), and the message stays.
    const json frozenAt = PlayerAt();
    Advance(0.5);
    Cmd("joystick", {{"x", 0}, {"y", 0}, {"held", false}});
    Advance(0.3);
    Cmd("joystick", {{"x", 1}, {"y", 0.2}});
    Advance(0.6);
    EXPECT_EQ(PlayerAt(), frozenAt);
    EXPECT_EQ(Get("Player", "Rigidbody", "isKinematic"), true);
    EXPECT_TRUE(Shown("Canvas/Guide/Hint Guard Down"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Prison"));

    Advance(0.12);  // past 1.5 s: the second hint, and the player walks on
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Guard Down"));
    EXPECT_TRUE(Shown("Canvas/Guide/Hint Prison"));
    EXPECT_TRUE(Shown("Canvas/Guide/Hand Prison"));
    EXPECT_EQ(Get("Player", "PlayerController", "enabled"), true);
    EXPECT_EQ(Get("Player", "Rigidbody", "isKinematic"), false) << "a dragging finger's player is dynamic again";
    Advance(0.2);
    EXPECT_NE(PlayerAt(), frozenAt);
    ExpectColour(BrickColour(), untouched, "no blink before 0.5 s");

    // The hand shows the point above the prison's left wall wherever the camera has gone.
    {
        engine::World& w = *host.world();
        const auto* cam = w.FindWithTag("MainCamera")->GetComponent<engine::Camera>();
        const engine::Vec3 target = w.FindPath("Tutorial Level/Prison")->transform().position() + engine::Vec3{-1.6f, 1.0f, 0};
        const engine::Vec3 screen = cam->WorldToScreenPoint(target);
        const engine::Vec3 hand = w.FindPath("Canvas/Guide/Hand Prison")->transform().position();
        EXPECT_NEAR(hand.x, screen.x, 2.0);
        EXPECT_NEAR(hand.y, screen.y, 2.0);
    }

    // Blinks every 0.5 s, first colour first.
    const auto colours = SignalColors();
    ASSERT_EQ(colours.size(), 2u);
    Advance(0.35);  // 0.55 s after the freeze
    ExpectColour(BrickColour(), colours[0], "first blink");
    Advance(0.5);
    ExpectColour(BrickColour(), colours[1], "second blink");
    Advance(0.5);
    ExpectColour(BrickColour(), colours[0], "third blink");

    // The prison opens: the blinking ends for good, the bricks keep the colour they had, and
    // the second hint and its hand go.
    OpenThePrison();
    Cmd("step");
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Prison"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hand Prison"));
    Advance(1.6);
    ExpectColour(BrickColour(), colours[0], "after the prison opened");

    // Once per scene load: the guard stays down and nothing comes back.
    Advance(2.0);
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Guard Down"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Move"));
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Prison"));
    Cmd("joystick", {{"x", 0}, {"y", 0}, {"held", false}});
}

TEST_F(GuideTutorialTest, PrisonOpenedBeforeTheBlinkingLeavesTheBricksAlone) {
    const engine::Color untouched = BrickColour();
    Cmd("joystick", {{"x", 0}, {"y", 1}});
    Advance(0.2);
    OpenThePrison();
    KnockDownTheGuard();
    Advance(3.0);
    ExpectColour(BrickColour(), untouched, "the prison was open when the blinking would start");
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Prison")) << "nothing left to smash";
    EXPECT_FALSE(Shown("Canvas/Guide/Hint Guard Down"));
    Cmd("joystick", {{"x", 0}, {"y", 0}, {"held", false}});
}

TEST_F(GuideTutorialTest, TheWallKeepsThePlayerFromThePrisonUntilItGoes) {
    // The guard is put out of the way without the guide seeing it, so the wall stays up.
    Cmd("set", {{"path", "MainGuide"}, {"component", "MainGuide"}, {"field", "DisabledWall"}, {"value", true}});
    Cmd("set", {{"path", "Tutorial Level/Police"}, {"component", "GameObject"}, {"field", "active"}, {"value", false}});
    Cmd("joystick", {{"x", 0.4}, {"y", 1}});
    Advance(3.0);
    const double wallFront = 8.35 - 0.15;  // metres: the wall's centre line less half its thickness
    EXPECT_LT(PlayerAt()[2].get<double>(), wallFront);
    EXPECT_GT(PlayerAt()[2].get<double>(), wallFront - 1.0) << "the player walked up to the wall";

    // Taken away, it lets him through beside the prison.
    Cmd("set", {{"path", "Guide Wall"}, {"component", "GameObject"}, {"field", "active"}, {"value", false}});
    Advance(1.0);
    EXPECT_GT(PlayerAt()[2].get<double>(), wallFront + 0.5);
    Cmd("joystick", {{"x", 0}, {"y", 0}, {"held", false}});
}

}  // namespace
}  // namespace test

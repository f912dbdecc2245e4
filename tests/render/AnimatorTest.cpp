// The animator: parameters, transitions on conditions, state names, normalised time and
// keyframed tracks, run by the frame loop from scene JSON. No drawing needed.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "tests/render/SceneFixture.h"

namespace engine::test {
namespace {

using nlohmann::json;

// A character's controller and a button's, as the game's data gives them.
constexpr const char* kCharacter = R"({
  "parameters": {"IsRunning": "bool", "Wasted": "bool", "Speed": "float", "Level": {"type": "int", "value": 2},
                 "Throw": "trigger"},
  "states": [{"name": "Idle", "pose": "Idle"}, {"name": "Run", "pose": "Run", "poseRate": 2},
             {"name": "Caught", "pose": "Caught"}, {"name": "Throw", "length": 0.5, "loop": false},
             {"name": "Fast", "pose": "Run"}, {"name": "Top", "pose": "Cheering"}],
  "transitions": [
    {"from": "Any", "to": "Caught", "when": [["Wasted", true]]},
    {"from": "Idle", "to": "Run", "when": [["IsRunning", true]], "duration": 0.2},
    {"from": "Run", "to": "Idle", "when": [["IsRunning", false]]},
    {"from": "Run", "to": "Fast", "when": [["Speed", ">", 5]]},
    {"from": "Idle", "to": "Throw", "when": [["Throw"]]},
    {"from": "Throw", "to": "Idle", "exitTime": 1},
    {"from": "Idle", "to": "Top", "when": [["Level", "==", 7]]}]})";

// With a length of 0.4 s, the state's scale track peaks at its middle key: x and y go from 1 to 2
// at 0.2 s and back to 1 at 0.4 s. The colour goes from red to white, so green and blue rise from
// 0 to 1, and the light's intensity rises from 0 to 4. The expected values in the button test are
// worked out from these keys.
constexpr const char* kButton = R"({
  "parameters": {"Button Invalid": "trigger"},
  "states": [{"name": "Normal"},
             {"name": "Button Invalid", "length": 0.4, "loop": false, "tracks": [
               {"target": "scale", "keys": [[0, [1, 1, 1]], [0.2, [2, 2, 1]], [0.4, [1, 1, 1]]]},
               {"target": "color", "keys": [[0, [1, 0, 0, 1]], [0.4, [1, 1, 1, 1]]]},
               {"component": "Light", "field": "intensity", "keys": [[0, 0], [0.4, 4]]}]}],
  "transitions": [{"from": "Normal", "to": "Button Invalid", "when": [["Button Invalid"]]},
                  {"from": "Button Invalid", "to": "Normal", "exitTime": 1}]})";

// Writes both controllers before a test loads a scene that names them: a component's "controller"
// value X is looked up as animators/X.json.
class AnimatorTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Write("animators/Character.json", kCharacter);
        Write("animators/Button.json", kButton);
    }
    // Loads a scene with one object, "Thing", whose first component is the Animator, and appends
    // `extra` after it. The explicit json::array calls matter, because nlohmann::json may
    // otherwise read nested braces as an object.
    Animator& Make(const char* controller, json extra = json::array()) {
        json comps = json::array({{{"type", "Animator"}, {"controller", controller}}});
        for (auto& c : extra) comps.push_back(c);
        Load(json::array({{{"name", "Thing"}, {"components", comps}}}));
        return Get<Animator>("Thing");
    }
};

// One frame is 1/60 s; each row sets parameters through the registry (as the driver's
// `call` does), runs frames, and expects a state.
struct ParameterCase {
    const char* name;
    // The op holds the method and the parameter name, split at the first space, as in "SetBool
    // IsRunning". A value of kind None means the method takes the name alone, as the trigger calls
    // do.
    std::vector<std::pair<std::string, Value>> calls;  // op, argument (second argument for Set*)
    int frames;
    const char* state;
};

class AnimatorParameters : public AnimatorTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(AnimatorParameters, TransitionsFollowTheParameters) {
    Animator& a = Make("Character");
    // The first frame puts the animator in its default state, Idle, so the calls below start from
    // a known state.
    Step();
    ASSERT_TRUE(a.IsInState("Idle"));
    for (const auto& [op, value] : GetParam().calls) {
        auto split = op.find(' ');
        std::string fn = op.substr(0, split), param = op.substr(split + 1);
        std::vector<Value> args{Value::String(param)};
        // "SetFloat Speed" with 6 becomes SetFloat("Speed", 6), while "SetTrigger Throw" with None
        // becomes SetTrigger("Throw").
        if (value.kind != Value::Kind::None) args.push_back(value);
        Call(a, fn, args);
    }
    Step(GetParam().frames);
    EXPECT_EQ(a.stateName(), GetParam().state);
    // Asks again through the registry, so the name lookup and the boolean result are covered as
    // well as the direct accessor.
    EXPECT_TRUE(Call(a, "IsInState", {Value::String(GetParam().state)}).b);
}

// Frame counts include the frame in which a transition fires, and the new state's time is still 0
// there. For ExitTimeReturns, frame 1 enters Throw, and 0.5 s is 30 more frames, so the exit is
// due around frame 31 and 32 leaves one to spare for rounding. FloatBelowThresholdStays uses
// exactly 5 because the condition is a strict "greater than". The lambda's names become part of
// the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Animator, AnimatorParameters,
    ::testing::Values(
        ParameterCase{"BoolTrueRuns", {{"SetBool IsRunning", Value::Bool(true)}}, 1, "Run"},
        ParameterCase{"BoolFalseStaysIdle", {{"SetBool IsRunning", Value::Bool(false)}}, 5, "Idle"},
        ParameterCase{"SetThenClearedBeforeAFrameStaysIdle", {{"SetBool IsRunning", Value::Bool(true)}, {"SetBool IsRunning", Value::Bool(false)}}, 3, "Idle"},
        // Any-state transitions come first, whatever else holds.
        ParameterCase{"AnyStateWins", {{"SetBool IsRunning", Value::Bool(true)}, {"SetBool Wasted", Value::Bool(true)}}, 1, "Caught"},
        // One transition per step: Idle→Run, then Run→Fast the frame after.
        ParameterCase{"FloatChainsOneStepAtATime", {{"SetBool IsRunning", Value::Bool(true)}, {"SetFloat Speed", Value::Float(6)}}, 2, "Fast"},
        ParameterCase{"FloatBelowThresholdStays", {{"SetBool IsRunning", Value::Bool(true)}, {"SetFloat Speed", Value::Float(5)}}, 3, "Run"},
        ParameterCase{"IntegerEquals", {{"SetInteger Level", Value::Int(7)}}, 1, "Top"},
        ParameterCase{"TriggerFires", {{"SetTrigger Throw", Value::None()}}, 1, "Throw"},
        ParameterCase{"TriggerReset", {{"SetTrigger Throw", Value::None()}, {"ResetTrigger Throw", Value::None()}}, 1, "Idle"},
        // 0.5 s of a non-looping state, then its exit-time transition back.
        ParameterCase{"ExitTimeReturns", {{"SetTrigger Throw", Value::None()}}, 32, "Idle"},
        ParameterCase{"UnknownParameterIsIgnored", {{"SetBool Flying", Value::Bool(true)}}, 2, "Idle"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both conditions out of Idle hold in the second frame. Idle to Run stands before Idle to Throw in
// the controller and is the one taken, which leaves the trigger set. Swapping those two entries in
// the JSON would break this test.
TEST_F(AnimatorTest, TriggersStayUntilATransitionUsesThemAndAreThenConsumed) {
    Animator& a = Make("Character");
    Step();
    a.SetBool("IsRunning", true);
    a.SetTrigger("Throw");  // Run has no use for it: it waits
    Step();
    ASSERT_TRUE(a.IsInState("Run"));
    EXPECT_TRUE(a.GetBool("Throw"));
    a.SetBool("IsRunning", false);
    Step(2);  // Run → Idle, then Idle → Throw with the waiting trigger
    EXPECT_TRUE(a.IsInState("Throw"));
    EXPECT_FALSE(a.GetBool("Throw")) << "consumed by the transition";
    EXPECT_EQ(a.GetInteger("Level"), 2) << "initial value from the controller";
    // An undeclared name reads as false and does not fail.
    EXPECT_FALSE(a.GetBool("NoSuchThing"));
}

TEST_F(AnimatorTest, ButtonInvalidStateAnimatesScaleColourAndFieldsThenReturns) {
    // The colour and intensity tracks write to other components of the same object, so it needs a
    // MeshRenderer and a Light beside the Animator.
    Load(json::array({{{"name", "Button"},
                       {"components", {{{"type", "MeshRenderer"}}, {{"type", "Light"}}, {{"type", "Animator"}, {"controller", "Button"}}}}}}));
    Animator& a = Get<Animator>("Button");
    Step();
    // "Unless already in the state named Button Invalid, fire the trigger": the game's test.
    ASSERT_FALSE(a.IsInState("Button Invalid"));
    a.SetTrigger("Button Invalid");
    Step();  // the transition fires in this frame's late step
    EXPECT_TRUE(a.IsInState("Button Invalid"));
    Step(11);  // 12 frames = 0.2 s into the state (less the first frame's 1/60 s)
    // State time is 11/60 = 0.183 s, so over a length of 0.4 s the normalised time is about 0.458.
    EXPECT_NEAR(a.normalizedTime(), 11.0 / 60 / 0.4, 1e-4);
    Vec3 s = At("Button").transform().localScale();
    // Still in the first segment, between the keys at 0 and 0.2 s: 1 + 0.183 / 0.2 is about 1.917.
    // One more frame would reach the peak, where the slope turns.
    EXPECT_NEAR(s.x, 1 + 11.0 / 60 / 0.2, 1e-3);
    EXPECT_NEAR(s.z, 1, 1e-6);
    Color c = Get<MeshRenderer>("Button").color;
    EXPECT_NEAR(c.g, 11.0 / 60 / 0.4, 1e-3) << "the colour track tints the renderer";
    // The same fraction of the range 0 to 4 gives about 1.83.
    EXPECT_NEAR(Get<Light>("Button").intensity, 4 * 11.0 / 60 / 0.4, 1e-3) << "a field track by name";
    // 31 frames after entry is about 0.517 s, past the 0.4 s length, so the exit-time transition
    // has fired. Normal has no tracks, so the scale checked below is what the finished state left
    // behind.
    Step(20);
    EXPECT_TRUE(a.IsInState("Normal")) << "back after its length";
    EXPECT_EQ(At("Button").transform().localScale(), (Vec3{1, 1, 1})) << "the last key holds";
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStillAndRestartsWhenEnabled) {
    Animator& a = Make("Character");
    Step();
    // Set while still enabled, so that the next frame would go to Run if the animator were
    // running. Staying in Idle then shows that disabling stopped it.
    a.SetBool("IsRunning", true);
    a.SetEnabled(false);
    Step(5);
    EXPECT_TRUE(a.IsInState("Idle"));
    a.SetEnabled(true);  // a door's controller enabled to play its opening starts from the default
    // Read before a frame runs, so the reset must happen in SetEnabled itself. Were IsRunning
    // kept, the following Step would move to Run.
    EXPECT_FALSE(a.GetBool("IsRunning")) << "parameters start over";
    Step();
    EXPECT_TRUE(a.IsInState("Idle"));
}

TEST_F(AnimatorTest, PoseBlendsFromThePreviousStateOverTheTransition) {
    Animator& a = Make("Character");
    Step();
    a.SetBool("IsRunning", true);
    Step();
    // During a blend `from` is the pose being left, `pose` the one being entered, and `amount`
    // runs from 0 to 1 over the transition's duration.
    CharacterPoseState p = a.Pose();
    EXPECT_EQ(p.pose, CharacterPose::Run);
    EXPECT_EQ(p.from, CharacterPose::Idle);
    EXPECT_NEAR(p.amount, 0, 1e-6) << "the transition just began";
    Step(6);  // 0.1 s of a 0.2 s blend
    EXPECT_NEAR(a.Pose().amount, 0.5, 1e-3);
    // Run has a poseRate of 2, so 0.1 s of state time gives a phase of 0.2.
    EXPECT_NEAR(a.Pose().phase, 2 * 6.0 / 60, 1e-4) << "poseRate cycles per second of state time";
    // 18 frames, or 0.3 s, is past the 0.2 s blend. The amount must stop at exactly 1 and not go
    // on to 1.5.
    Step(12);
    EXPECT_EQ(a.Pose().amount, 1);
    EXPECT_FALSE(a.inTransition());
}

struct BrokenCase {
    const char* name;
    // Null means that no controller file is written, which is how the Missing case is made.
    const char* json;
    // A part of the expected error text; the test searches for it and does not compare whole
    // messages.
    const char* message;
};

class BrokenController : public AnimatorTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenController, IsReportedWithFileAndFieldAndTheObjectStillRuns) {
    // Must come before Make, which loads the scene that refers to this controller.
    if (GetParam().json) Write("animators/Broken.json", GetParam().json);
    Animator& a = Make("Broken");
    Step(2);
    std::string all;
    // Errors are joined so that the text may be in any entry, and a failure prints the whole list.
    for (const auto& e : world->errors()) all += e + "\n";
    EXPECT_NE(all.find(GetParam().message), std::string::npos) << all;
    EXPECT_EQ(a.stateName(), "");
    // Two of the cases do declare a valid Idle state. It must not be entered either: one bad
    // transition rejects the whole controller, not just that transition.
    EXPECT_FALSE(a.IsInState("Idle"));
}

// Messages give the file, then the place in it, then the reason, with "-" where there is no place
// to name. NotJson checks only the file name, so the parser's own wording can change freely.
INSTANTIATE_TEST_SUITE_P(
    Animator, BrokenController,
    ::testing::Values(
        BrokenCase{"UnknownTarget", R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1}]})",
                   "animators/Broken.json: transitions[0]: to: no state named \"Run\""},
        BrokenCase{"ComparisonOnABool", R"({"parameters": {"On": "bool"}, "states": [{"name": "Idle"}],
                   "transitions": [{"from": "Any", "to": "Idle", "when": [["On", ">", 1]]}]})",
                   "transitions[0]: when[0]: does not suit the parameter's type"},
        BrokenCase{"FiresEveryFrame", R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
                   "a transition needs conditions or an exitTime"},
        BrokenCase{"NoStates", R"({"parameters": {}})", "animators/Broken.json: -: states: expected a non-empty array"},
        BrokenCase{"Missing", nullptr, "animators/Broken.json: -: -: no such file"},
        BrokenCase{"NotJson", R"({"states": [)", "animators/Broken.json"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test

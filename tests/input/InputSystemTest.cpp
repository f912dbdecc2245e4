// The input system from injected events: the joystick's axes from drags, keys and gamepads
// feeding the same axes, the game's pointer going down and up as sources engage and
// release, presses the UI takes, the first finger as the primary pointer, and actions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Project.h"
#include "engine/core/World.h"
#include "engine/input/EventPump.h"
#include "engine/input/InputSystem.h"

namespace {

using engine::Vec2;

// Tests inject events into the pump and then call Frame, which polls the pump and lets the input
// system work out axes, pointer state and actions. The pointer's down and up flags last one frame,
// so everything injected before one Frame counts as a single frame's input, and a test that wants
// to see an edge must give it a Frame of its own. The helpers take canvas units with y up and
// convert to what each event carries.
class Input : public ::testing::Test {
public:  // the case tables act on the fixture
    engine::World world{engine::Project{}};
    engine::EventPump pump;
    // Declared after the pump because it is constructed from it, and members initialise in
    // declaration order.
    engine::InputSystem input{pump};

    void SetUp() override {
        // A 1080 × 1920 window: window points and canvas units differ only in the y direction.
        input.SetWindowGeometry({1080, 1920}, {1080, 1920});
        // With a radius of 100, a drag of 50 units reads directly as an axis of 0.5.
        input.stickRadius = 100;
    }
    void Frame() {
        pump.Poll();
        input.HandleInput(world);
    }
    // Flips y against the window height: canvas (200, 800) becomes window point (200, 1120).
    static Vec2 Win(Vec2 canvas) { return {canvas.x, 1920 - canvas.y}; }
    // Touch positions are fractions of the window, not pixels: canvas (300, 500) is sent as about
    // (0.278, 0.740).
    void Touch(engine::TouchPhase ph, std::int64_t finger, Vec2 canvas) {
        engine::TouchEvent t;
        t.phase = ph;
        t.finger = finger;
        t.position = {canvas.x / 1080, (1920 - canvas.y) / 1920};
        pump.Inject(t);
    }
    // The motion goes first so that the pointer is already at the spot when the button changes. A
    // release therefore also produces a move while the button is still held.
    void Mouse(bool down, Vec2 canvas) {
        pump.Inject(engine::MouseMotionEvent{Win(canvas), Win(canvas), {}});
        pump.Inject(engine::MouseButtonEvent{down, engine::MouseButton::Left, Win(canvas), Win(canvas), 1});
    }
    void MouseTo(Vec2 canvas) { pump.Inject(engine::MouseMotionEvent{Win(canvas), Win(canvas), {}}); }
    void Key(const char* k, bool down) { pump.Inject(engine::KeyEvent{down, k, false}); }
    // One event for each axis, passed on unflipped; turning the device's y into canvas y is left
    // to the input system.
    void Stick(float x, float y) {
        pump.Inject(engine::ControllerAxisEvent{3, "leftx", x});
        pump.Inject(engine::ControllerAxisEvent{3, "lefty", y});
    }
};

// The tolerance covers the four-digit 0.7071 constants and the rounding of touch positions through
// window fractions.
void ExpectAxes(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// One finger stays down through the whole table, and each row is measured from where it first
// landed, not from the previous row.
TEST_F(Input, JoystickAxesFollowAScriptedDragWithinTheRadius) {
    struct Drag {
        Vec2 by;    ///< canvas units from where the finger went down
        Vec2 axes;  ///< radius 100
    };
    // Inside the radius the axes are the drag divided by 100, so (60, -80) gives (0.6, -0.8).
    // Beyond it only the direction counts: (-200, -200) is about 283 long and gives -0.7071 on
    // both axes.
    const Drag drags[] = {
        {{0, 0}, {0, 0}},          {{0, 50}, {0, 0.5f}},          {{100, 0}, {1, 0}},
        {{60, -80}, {0.6f, -0.8f}}, {{300, 0}, {1, 0}},           {{-200, -200}, {-0.7071f, -0.7071f}},
    };
    Vec2 origin{300, 500};
    Touch(engine::TouchPhase::Down, 1, origin);
    Frame();
    EXPECT_TRUE(input.pointerDown());
    EXPECT_EQ(input.stickSource(), engine::StickSource::Pointer);
    for (const Drag& d : drags) {
        Touch(engine::TouchPhase::Move, 1, origin + d.by);
        Frame();
        ExpectAxes(input.axes(), d.axes, "drag by " + std::to_string(d.by.x) + ", " + std::to_string(d.by.y));
        EXPECT_TRUE(input.pointerHeld());
        EXPECT_FALSE(input.pointerDown()) << "down only in the frame it happened";
    }
    // The knob stays on the joystick's circle however far the finger goes.
    EXPECT_NEAR((input.stickKnob() - origin).length(), 100, 1e-3);
    // Lifts 50 units off the origin, so axes left over from the last position would show as 0.5
    // instead of zero.
    Touch(engine::TouchPhase::Up, 1, origin + Vec2{50, 0});
    Frame();
    EXPECT_TRUE(input.pointerUp());
    ExpectAxes(input.axes(), {0, 0}, "released");
    EXPECT_EQ(input.stickSource(), engine::StickSource::None);
}

TEST_F(Input, KeysAndGamepadGiveTheSameAxes) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        Vec2 stick;  ///< as the device reports it (+y down)
        Vec2 axes;
    };
    const Case cases[] = {
        {"right", {"D"}, {1, 0}, {1, 0}},
        {"right by arrow", {"Right"}, {1, 0}, {1, 0}},
        {"up", {"W"}, {0, -1}, {0, 1}},
        {"down by arrow", {"Down"}, {0, 1}, {0, -1}},
        {"up-left", {"A", "Up"}, {-0.7071f, -0.7071f}, {-0.7071f, 0.7071f}},
        {"down-right", {"S", "Right"}, {0.7071f, 0.7071f}, {0.7071f, -0.7071f}},
    };
    pump.Inject(engine::ControllerDeviceEvent{true, 3, "pad"});
    // Each case takes three frames: keys held, keys released with the stick pushed, stick centred.
    // Releasing the keys in the same frame as the push means the second reading comes from the
    // stick alone, and the last frame leaves nothing held for the next case.
    for (const Case& c : cases) {
        for (const char* k : c.keys) Key(k, true);
        Frame();
        Vec2 keys = input.axes();
        ExpectAxes(keys, c.axes, std::string(c.name) + " by keys");
        for (const char* k : c.keys) Key(k, false);
        Stick(c.stick.x, c.stick.y);
        Frame();
        ExpectAxes(input.axes(), keys, std::string(c.name) + ": the gamepad agrees with the keys");
        Stick(0, 0);
        Frame();
        ExpectAxes(input.axes(), {0, 0}, std::string(c.name) + " released");
    }
    // A stick resting inside its dead zone steers nothing and holds nothing.
    Stick(0.15f, 0.05f);
    // The deflection is about 0.16 long, small enough to be ignored although neither axis is
    // exactly zero.
    Frame();
    ExpectAxes(input.axes(), {0, 0}, "dead zone");
    EXPECT_FALSE(input.pointerHeld());
}

// The steps share one running state, so their order matters: each row's flags depend on what the
// earlier rows left held.
TEST_F(Input, EngagingAnySourceIsOnePointerDownAndReleasingTheLastIsOneUp) {
    struct Step {
        std::function<void(Input&)> act;
        bool down, held, up;
    };
    // Down is expected only when nothing was held before, and up only when nothing is left. W
    // starts the hold, D and the stick join it silently, and letting go of both keys changes
    // nothing while the stick is at 0.9; centring it ends the hold. The touch and Left repeat this
    // with the first source leaving first. Space is no steering key, so it touches none of the
    // flags.
    const Step steps[] = {
        {[](Input& t) { t.Key("W", true); }, true, true, false},
        {[](Input& t) { t.Key("D", true); }, false, true, false},
        {[](Input& t) { t.pump.Inject(engine::ControllerAxisEvent{3, "leftx", 0.9f}); }, false, true, false},
        {[](Input& t) { t.Key("W", false); t.Key("D", false); }, false, true, false},
        {[](Input& t) { t.pump.Inject(engine::ControllerAxisEvent{3, "leftx", 0}); }, false, false, true},
        {[](Input& t) { t.Touch(engine::TouchPhase::Down, 5, {500, 500}); }, true, true, false},
        {[](Input& t) { t.Key("Left", true); }, false, true, false},
        {[](Input& t) { t.Touch(engine::TouchPhase::Up, 5, {500, 500}); }, false, true, false},
        {[](Input& t) { t.Key("Left", false); }, false, false, true},
        {[](Input& t) { t.Key("Space", true); t.Key("Space", false); }, false, false, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.act(*this);
        Frame();
        EXPECT_EQ(input.pointerDown(), s.down) << "step " << i;
        EXPECT_EQ(input.pointerHeld(), s.held) << "step " << i;
        EXPECT_EQ(input.pointerUp(), s.up) << "step " << i;
        ++i;
    }
}

TEST_F(Input, PressTheUiTakesNeitherMovesTheJoystickNorReachesTheGame) {
    // The UI takes presses on its left half.
    std::vector<engine::PointerEvent::Phase> seen;
    // The result of the Down decides who owns the press; here x = 200 goes to the UI and x = 800
    // to the game.
    input.uiPointer = [&](const engine::PointerEvent& e) {
        seen.push_back(e.phase);
        return e.phase != engine::PointerEvent::Phase::Down || e.canvas.x < 540;
    };
    Mouse(true, {200, 800});
    Frame();
    MouseTo({400, 900});
    Frame();
    EXPECT_FALSE(input.pointerDown());
    EXPECT_FALSE(input.pointerHeld());
    ExpectAxes(input.axes(), {0, 0}, "dragging from the UI");
    // Released over the game's half, yet the Up still goes to the UI because ownership was settled
    // at the Down. The motion sent before the release accounts for the second Move.
    Mouse(false, {800, 900});
    Frame();
    EXPECT_FALSE(input.pointerUp());
    using P = engine::PointerEvent::Phase;
    EXPECT_EQ(seen, (std::vector<P>{P::Down, P::Move, P::Move, P::Up})) << "the UI saw all of its press";
    // A press outside the UI is the game's, and the UI hears no more of it.
    Mouse(true, {800, 800});
    // Lands in the same frame as the press, so the down flag and the axis of 50 / 100 = 0.5 are
    // seen together.
    MouseTo({850, 800});
    Frame();
    EXPECT_TRUE(input.pointerDown());
    ExpectAxes(input.axes(), {0.5f, 0}, "dragging from the world");
    // Four phases from the first press plus this Down; the following Move is not passed on.
    EXPECT_EQ(seen.size(), 5u) << "only the Down was asked about";
}

TEST_F(Input, FirstFingerIsThePrimaryPointerAndOthersWaitTheirTurn) {
    Touch(engine::TouchPhase::Down, 1, {500, 500});
    Touch(engine::TouchPhase::Down, 2, {900, 900});
    // Were this finger steering, its 100 units to the right would give an x axis of 1.
    Touch(engine::TouchPhase::Move, 2, {1000, 900});
    Mouse(true, {100, 100});
    Frame();
    ExpectAxes(input.axes(), {0, 0}, "the second finger and the mouse are ignored");
    Touch(engine::TouchPhase::Move, 1, {500, 550});
    Frame();
    ExpectAxes(input.axes(), {0, 0.5f}, "the first finger steers");
    // Lifting a finger that is not the primary one must not end the hold.
    Touch(engine::TouchPhase::Up, 2, {1000, 900});
    Frame();
    EXPECT_TRUE(input.pointerHeld());
    Touch(engine::TouchPhase::Up, 1, {500, 550});
    Frame();
    EXPECT_TRUE(input.pointerUp());
}

TEST_F(Input, LosingFocusOrTheGamepadReleasesWhatWasHeld) {
    Key("W", true);
    Touch(engine::TouchPhase::Down, 1, {500, 500});
    Frame();
    // No key or touch release is injected, so the focus loss alone has to drop both sources.
    pump.Inject(engine::WindowEvent{engine::WindowEventKind::FocusLost});
    Frame();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.keyHeld("W"));
    ExpectAxes(input.axes(), {0, 0}, "after focus loss");

    pump.Inject(engine::ControllerDeviceEvent{true, 3, "pad"});
    Stick(1, 0);
    Frame();
    EXPECT_TRUE(input.pointerDown());
    // The stick was last reported at full right and never centred; the disconnect must clear it.
    pump.Inject(engine::ControllerDeviceEvent{false, 3, ""});
    Frame();
    EXPECT_TRUE(input.pointerUp()) << "an unplugged gamepad lets go of the stick";
}

TEST_F(Input, ActionsComeFromKeysAndGamepadButtons) {
    struct Case {
        std::function<void(Input&)> press;
        int submit, cancel;
    };
    const Case cases[] = {
        {[](Input& t) { t.Key("Return", true); }, 1, 0},
        {[](Input& t) { t.Key("Space", true); }, 1, 0},
        {[](Input& t) { t.Key("Escape", true); }, 0, 1},
        {[](Input& t) { t.pump.Inject(engine::ControllerButtonEvent{3, true, "a"}); }, 1, 0},
        {[](Input& t) { t.pump.Inject(engine::ControllerButtonEvent{3, true, "start"}); }, 0, 1},
        {[](Input& t) { t.pump.Inject(engine::ControllerButtonEvent{3, true, "b"}); }, 0, 1},
        {[](Input& t) { t.pump.Inject(engine::KeyEvent{true, "Escape", true}); }, 0, 0},  // a key repeat is no new press
    };
    // Keys are released in a frame of their own, so the counted frame holds nothing but the case's
    // press. Buttons need no release because each appears in one row only.
    for (const Case& c : cases) {
        Key("Return", false);
        Key("Space", false);
        Key("Escape", false);
        Frame();
        c.press(*this);
        Frame();
        EXPECT_EQ(input.actionPresses(engine::InputAction::Submit), c.submit);
        EXPECT_EQ(input.actionPresses(engine::InputAction::Cancel), c.cancel);
    }
}

// D stays down and no further events arrive, so both edges come from the flag alone: blocking ends
// the hold, and unblocking starts a new one from the key still held.
TEST_F(Input, BlockedSteeringReleasesTheKeysHold) {
    Key("D", true);
    Frame();
    EXPECT_TRUE(input.pointerHeld());
    input.steeringBlocked = true;  // a full-screen ad came up
    Frame();
    EXPECT_TRUE(input.pointerUp());
    ExpectAxes(input.axes(), {0, 0}, "blocked");
    input.steeringBlocked = false;
    Frame();
    EXPECT_TRUE(input.pointerDown()) << "still held when the ad goes";
}

}  // namespace

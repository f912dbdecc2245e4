// The floating joystick as the game reads it: a drag, the keys and a gamepad all move a test
// object the same way, and a press on a button leaves the joystick alone.
#include "tests/ui/UiFixture.h"

#include "engine/ui/VirtualJoystick.h"

namespace ui_test {
namespace {

using engine::Vec2;

/// Moves its object by the joystick's axes × speed each frame (canvas-agnostic world units).
class Mover : public engine::Component {
public:
    engine::Ref<engine::ui::VirtualJoystick> Stick;
    float Speed = 6;  ///< metres per second at full deflection
    void Update() override {
        if (auto* j = Stick.get())
            transform().Translate(engine::Vec3{j->Horizontal(), 0, j->Vertical()} * Speed * engine::Time().deltaTime, true);
    }
    static void Describe(engine::TypeInfo<Mover>& t) { t.Field("Stick", &Mover::Stick).Field("Speed", &Mover::Speed); }
};

class Joystick : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (!engine::Types().Find<Mover>()) engine::Types().Register<Mover>("Mover");
        nlohmann::json doc;
        LoadFixture("Buttons");
        engine::GameObject& o = world->CreateObject("Player");
        o.AddComponent<Mover>()->Stick = &Get<engine::ui::VirtualJoystick>("Joystick");
    }
    engine::Vec3 Player() { return At("Player").transform().position(); }
    void Reset() { At("Player").transform().SetPosition({0, 0, 0}); }
};

TEST_F(Joystick, DragKeysAndGamepadAllMoveTheObjectAlike) {
    const int kFrames = 30;  // half a second at 60 fps
    // A finger dragged right by the joystick's whole radius (100 canvas units).
    MouseDown(WindowPointOf({600, 1500}));
    MouseMove(WindowPointOf({700, 1500}));
    Step(kFrames);
    MouseUp(WindowPointOf({700, 1500}));
    Step();
    engine::Vec3 byDrag = Player();
    EXPECT_NEAR(byDrag.x, 6 * 0.5, 0.15);
    Reset();
    pump().Inject(engine::KeyEvent{true, "Right", false});
    Step(kFrames);
    pump().Inject(engine::KeyEvent{false, "Right", false});
    Step();
    EXPECT_NEAR(Player().x, byDrag.x, 1e-3);
    Reset();
    pump().Inject(engine::ControllerDeviceEvent{true, 1, "pad"});
    pump().Inject(engine::ControllerAxisEvent{1, "leftx", 1.0f});
    Step(kFrames);
    pump().Inject(engine::ControllerAxisEvent{1, "leftx", 0});
    Step();
    EXPECT_NEAR(Player().x, byDrag.x, 1e-3);
    EXPECT_NEAR(Player().z, 0, 1e-6);
}

TEST_F(Joystick, PressOnAButtonDoesNotDeflectIt) {
    auto& stick = Get<engine::ui::VirtualJoystick>("Joystick");
    MouseDown(WindowPointOf({290, 1260}));  // Button A
    Step();
    MouseMove(WindowPointOf({390, 1360}));
    Step(5);
    EXPECT_EQ(stick.Direction(), (Vec2{0, 0}));
    EXPECT_FALSE(input().pointerHeld()) << "nor does the game see the pointer down";
    Vec2 base, knob;
    EXPECT_FALSE(stick.Placement(base, knob)) << "and it does not show";
    MouseUp(WindowPointOf({390, 1360}));
    Step();
    EXPECT_EQ(Player(), (engine::Vec3{0, 0, 0}));
    // The same drag from open ground does.
    MouseDown(WindowPointOf({600, 1500}));
    MouseMove(WindowPointOf({650, 1500}));
    Step();
    EXPECT_NEAR(stick.Horizontal(), 0.5f, 1e-4);
    ASSERT_TRUE(stick.Placement(base, knob));
    EXPECT_EQ(base, (Vec2{600, 1500}));
    EXPECT_EQ(knob, (Vec2{650, 1500}));
}

}  // namespace
}  // namespace ui_test

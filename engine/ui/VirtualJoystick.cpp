/*
 * Connects the on-screen stick with the input system in both directions. Each update pushes the
 * stick's radius and resting place into it, and the axis and placement queries read its live state
 * back, so no stick state is kept here. Without a world or input system the axes read zero and the
 * stick counts as hidden. Activation also registers the component with the UI subsystem, and
 * deactivation takes it out again.
 */
#include "engine/ui/VirtualJoystick.h"

#include "engine/core/GameObject.h"

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UiSubsystem.h"

namespace engine::ui {

namespace {
// Looked up afresh on every call, so no pointer is held across a change of world.
InputSystem* Input() {
    World* w = World::Current();
    return w ? w->Get<InputSystem>() : nullptr;
}
}  // namespace

float VirtualJoystick::Horizontal() const {
    InputSystem* in = Input();
    return in ? in->axes().x : 0.0f;
}

float VirtualJoystick::Vertical() const {
    InputSystem* in = Input();
    return in ? in->axes().y : 0.0f;
}

// Both outputs stay unwritten when there is no input system, so test the result before using them.
bool VirtualJoystick::Placement(Vec2& base, Vec2& knob) const {
    InputSystem* in = Input();
    if (!in) return false;
    switch (in->stickSource()) {
        case StickSource::Pointer:
            base = in->stickOrigin();
            knob = in->stickKnob();
            return true;
        case StickSource::Keys:
        case StickSource::Gamepad:
            // No finger: show the deflection at the resting place, if it is shown at all.
            base = idlePosition;
            // With radius 120 and axes (0.5, 0) the knob sits 60 units to the right of the base.
            knob = idlePosition + in->axes() * radius;
            return showWhenIdle;
        case StickSource::None: break;
    }
    base = knob = idlePosition;
    return showWhenIdle;
}

void VirtualJoystick::Update() {
    if (InputSystem* in = Input()) {
        in->stickRadius = radius;
        in->stickAnchor = idlePosition;
    }
}

void VirtualJoystick::OnActivate() {
    // Hands over the radius and anchor at once instead of leaving the input system with old values
    // until the next frame.
    Update();
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->AddJoystick(*this);
}

void VirtualJoystick::OnDeactivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->RemoveJoystick(*this);
}

void VirtualJoystick::Describe(TypeInfo<VirtualJoystick>& t) {
    t.Field("radius", &VirtualJoystick::radius)
        .Field("baseSprite", &VirtualJoystick::baseSprite)
        .Field("knobSprite", &VirtualJoystick::knobSprite)
        .Field("baseSize", &VirtualJoystick::baseSize)
        .Field("knobSize", &VirtualJoystick::knobSize)
        .Field("color", &VirtualJoystick::color)
        .Field("idlePosition", &VirtualJoystick::idlePosition)
        .Field("showWhenIdle", &VirtualJoystick::showWhenIdle)
        .Property("horizontal", [](const VirtualJoystick& j) { return j.Horizontal(); })
        .Property("vertical", [](const VirtualJoystick& j) { return j.Vertical(); });
}

}  // namespace engine::ui

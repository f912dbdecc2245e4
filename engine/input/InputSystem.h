#pragma once
// What the player is doing, as the game reads it each frame: built from the event pump's
// events in the frame loop's input stage (add it after the EventPump and before the UI).
//
// The primary pointer is the left mouse button or the first finger on the screen (later
// fingers are ignored until it lifts). Its press goes to the UI first: a press the UI takes
// (it landed on an element that takes the pointer) stays the UI's until release and never
// reaches the game. A press the UI leaves is the game's: it is the game's pointer going down,
// and the floating joystick appears there, its knob following the drag within stickRadius.
//
// The arrow keys, W/A/S/D, a gamepad's left stick and its d-pad feed the same two axes.
// Engaging any of them counts as the game's pointer going down and releasing the last as it
// going up, exactly like a finger on the joystick, so the game plays without a pointer.
//
// Positions are canvas units (1080 × 1920 reference, origin bottom-left).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/input/EventPump.h"

namespace engine {

/// One step of the primary pointer as the UI sees it.
struct PointerEvent {
    enum class Phase : std::uint8_t { Down, Move, Up };
    Phase phase = Phase::Down;
    Vec2 canvas;
};

/// Who holds the joystick axes.
enum class StickSource : std::uint8_t { None, Pointer, Keys, Gamepad };

/// Named presses the game and the UI bind to, whatever device made them.
enum class InputAction : std::uint8_t {
    Submit,  ///< Enter, Space, a gamepad's A: the screen's primary button
    Cancel,  ///< Escape, a gamepad's Start or B: pause, or back out of a panel
};

struct InputOptions {
    /// Open game controllers (hot-plug included). Off for headless runs, which must not
    /// depend on what happens to be plugged into the machine.
    bool controllers = false;
    /// Folders searched for gamecontrollerdb.txt (SDL's mapping format), in order; every
    /// file found is loaded.
    std::vector<std::filesystem::path> mappingFolders;
};

class InputSystem final : public Subsystem {
public:
    InputSystem(EventPump& pump, InputOptions options = {});
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // ---- window geometry (updated from resize events; set once by whoever opens it) ----
    void SetWindowGeometry(Vec2 windowPoints, Vec2 drawablePixels);
    Vec2 windowSize() const { return window_; }
    Vec2 WindowToCanvas(Vec2 windowPoint) const;
    Vec2 CanvasToWindow(Vec2 canvas) const;
    Vec2 CanvasToDrawable(Vec2 canvas) const;

    // ---- the game's pointer, this frame ----
    bool pointerDown() const { return gameDown_; }
    bool pointerHeld() const { return engaged() ; }
    bool pointerUp() const { return gameUp_; }
    /// Where the primary pointer last was (canvas units).
    Vec2 pointerPosition() const { return pointer_; }

    // ---- the joystick ----
    /// Horizontal and vertical deflection, each in [−1, 1], together within the unit circle;
    /// zero when released.
    Vec2 axes() const { return axes_; }
    StickSource stickSource() const;
    /// Where a finger put the stick down and where its knob is (canvas units); meaningful
    /// while stickSource() is Pointer.
    Vec2 stickOrigin() const { return stickOrigin_; }
    Vec2 stickKnob() const;
    /// Knob travel for full deflection, canvas units (the joystick component sets it).
    float stickRadius = 120;
    /// Where a scripted finger (the driver's `joystick`) lands, canvas units.
    Vec2 stickAnchor{540, 480};

    // ---- keys and actions, this frame (names as in KeyEvent, compared without case) ----
    bool keyDown(std::string_view key) const;
    bool keyHeld(std::string_view key) const;
    bool keyUp(std::string_view key) const;
    /// How many times the action was pressed this frame.
    int actionPresses(InputAction a) const { return actions_[int(a)]; }
    /// Mouse wheel notches this frame (+y away from the user).
    Vec2 wheel() const { return wheel_; }

    // ---- gamepads ----
    int gamepadCount() const { return int(pads_.size()); }
    /// Rumbles the gamepad used last (low and high frequency motors in [0, 1]). False when
    /// no gamepad is open or it cannot rumble.
    bool Rumble(float low, float high, std::uint32_t milliseconds);
    /// Opens controllers from now on and loads the mapping files (see InputOptions).
    void EnableControllers();

    // ---- the UI's part ----
    /// Called for each step of the primary pointer in order. For a Down it answers whether
    /// the UI takes the press; Move and Up of a taken press go to it as well.
    std::function<bool(const PointerEvent&)> uiPointer;
    /// Names the UI element that would take a press at a canvas point ("" for none).
    std::function<std::string(Vec2)> uiElementAt;
    /// While set (a full-screen ad), the keys and gamepads steer nothing and release the stick.
    bool steeringBlocked = false;
    /// The primary pointer is down (mouse button or finger), whoever holds the press.
    bool primaryHeld() const { return holder_ != Holder::None; }

    void HandleInput(World&) override;

private:
    struct Pad {
        Vec2 left;  ///< +y up
        bool dpad[4] = {false, false, false, false};  ///< up, down, left, right
    };
    enum class Holder : std::uint8_t { None, Mouse, Finger };

    void OnEvent(const InputEvent& e);
    void PrimaryDown(Holder h, std::int64_t finger, Vec2 p);
    void PrimaryMove(Vec2 p);
    void PrimaryUp(Vec2 p);
    bool engaged() const { return pointerStick_ || keysEngaged_ || padEngaged_; }
    /// Tracks the game pointer's edges as sources engage and release.
    void SetEngaged(bool& flag, bool on);
    void UpdateAxes();

    EventPump& pump_;
    EventPump::ListenerId listener_ = 0;
    InputOptions options_;
    std::vector<InputEvent> queue_;  ///< this frame's events, in arrival order

    Vec2 window_{1080, 1920}, drawable_{1080, 1920};

    Holder holder_ = Holder::None;
    std::int64_t finger_ = 0;
    bool uiHolds_ = false;  ///< the current press belongs to the UI
    Vec2 pointer_;
    Vec2 stickOrigin_;
    Vec2 stickAt_;

    bool pointerStick_ = false, keysEngaged_ = false, padEngaged_ = false;
    bool gameDown_ = false, gameUp_ = false;
    Vec2 axes_;

    std::set<std::string> held_, down_, up_;  ///< lower-case key names
    int actions_[2] = {0, 0};
    Vec2 wheel_;

    std::map<int, Pad> pads_;
    int lastPad_ = -1;
};

/// Adds the event pump (when the world has none) and the input system to `world`, or returns
/// the input system it has.
InputSystem& InstallInput(World& world, InputOptions options = {});

/// Whether `name` is a key name the platform knows ("Space", "Escape", "Return", "W", ...).
bool IsKeyName(std::string_view name);

}  // namespace engine

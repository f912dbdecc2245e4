/*
 * Turns the pump's events into per-frame input state: game pointer, joystick axes, key sets,
 * action counts and wheel travel. The listener only copies events into queue_; HandleInput()
 * clears the last frame's edges and counts, runs the queue through OnEvent(), then lets
 * UpdateAxes() combine pointer, keys and gamepads. The three sources share one engaged state, kept
 * by SetEngaged(), which yields the game's down and up edges. The pump has to poll before
 * HandleInput() runs, or events show up a frame late.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "engine/core/World.h"

namespace engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Keys that steer, as lower-case names: up, down, left, right.
const char* const kSteer[4][2] = {{"up", "w"}, {"down", "s"}, {"left", "a"}, {"right", "d"}};
// Compared with names already passed through Lower(), so entries must be lower case.
const char* const kSubmitKeys[] = {"return", "keypad enter", "space"};
const char* const kCancelKeys[] = {"escape", "ac back"};

/// A stick inside this radius is at rest; it engages beyond kPadEngage (a little wider, so
/// a stick resting near the edge of the dead zone does not flicker between held and released).
constexpr float kPadDeadZone = 0.2f;
constexpr float kPadEngage = 0.25f;

Vec2 ClampUnit(Vec2 v) {
    // Only shortens: (1, 1) becomes about (0.71, 0.71), while zero passes unchanged and is never
    // divided.
    float l = v.length();
    return l > 1 ? v / l : v;
}

}  // namespace

InputSystem::InputSystem(EventPump& pump, InputOptions options) : pump_(pump), options_(std::move(options)) {
    // The lambda captures this, so the destructor has to remove it, and the pump must outlive this
    // object.
    listener_ = pump_.AddListener([this](const InputEvent& e) { queue_.push_back(e); });
    if (options_.controllers) EnableControllers();
}

InputSystem::~InputSystem() { pump_.RemoveListener(listener_); }

void InputSystem::EnableControllers() {
    if (!pump_.EnableControllers()) {
        spdlog::warn("input: game controllers are not available: {}", SDL_GetError());
        return;
    }
    // Mappings teach SDL controllers it does not know; they apply to devices opened later,
    // which is every device, since the pump opens them as it polls.
    for (const auto& dir : options_.mappingFolders) {
        // With an error_code, a folder that cannot be read is skipped instead of throwing.
        std::error_code ec;
        auto file = dir / "gamecontrollerdb.txt";
        if (!std::filesystem::exists(file, ec)) continue;
        int n = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
        if (n < 0) spdlog::warn("input: {}: not a controller mapping file: {}", file.string(), SDL_GetError());
        else spdlog::info("input: {} controller mappings from {}", n, file.string());
    }
}

// Each side is at least 1 because the conversions below divide by these sizes.
void InputSystem::SetWindowGeometry(Vec2 windowPoints, Vec2 drawablePixels) {
    window_ = {std::max(windowPoints.x, 1.0f), std::max(windowPoints.y, 1.0f)};
    drawable_ = {std::max(drawablePixels.x, 1.0f), std::max(drawablePixels.y, 1.0f)};
}

Vec2 InputSystem::WindowToCanvas(Vec2 p) const {
    // The canvas mapping (engine/render/Canvas.h) on the drawable, from window points.
    float s = std::min(drawable_.x / 1080.0f, drawable_.y / 1920.0f);
    // The canvas is fitted whole and centred. A 2160 × 1920 drawable gives s = min(2, 1) = 1 and
    // off = (540, 0); with a window of the same size, point (540, 1920) has d = (540, 0) and
    // becomes canvas (0, 0), y being flipped to run upwards.
    Vec2 off{(drawable_.x - 1080.0f * s) * 0.5f, (drawable_.y - 1920.0f * s) * 0.5f};
    Vec2 d{p.x * drawable_.x / window_.x, drawable_.y - p.y * drawable_.y / window_.y};
    return (d - off) / s;
}

Vec2 InputSystem::CanvasToDrawable(Vec2 c) const {
    // Scale and offset must match WindowToCanvas(), or presses land away from what is drawn.
    float s = std::min(drawable_.x / 1080.0f, drawable_.y / 1920.0f);
    Vec2 off{(drawable_.x - 1080.0f * s) * 0.5f, (drawable_.y - 1920.0f * s) * 0.5f};
    Vec2 d = off + c * s;
    return {d.x, drawable_.y - d.y};  // from the top, as window coordinates are
}

Vec2 InputSystem::CanvasToWindow(Vec2 c) const {
    Vec2 d = CanvasToDrawable(c);
    return {d.x * window_.x / drawable_.x, d.y * window_.y / drawable_.y};
}

// A key tapped and released between two frames is in the down and up sets but not in the held one.
bool InputSystem::keyDown(std::string_view k) const { return down_.count(Lower(k)) > 0; }
bool InputSystem::keyHeld(std::string_view k) const { return held_.count(Lower(k)) > 0; }
bool InputSystem::keyUp(std::string_view k) const { return up_.count(Lower(k)) > 0; }

// Names one source when several are engaged; axes() still adds them together.
StickSource InputSystem::stickSource() const {
    if (pointerStick_) return StickSource::Pointer;
    if (padEngaged_) return StickSource::Gamepad;
    if (keysEngaged_) return StickSource::Keys;
    return StickSource::None;
}

Vec2 InputSystem::stickKnob() const {
    // stickAt_ follows the finger without limit, so the knob is limited here: a 300 unit drag at
    // radius 120 is scaled by 0.4.
    Vec2 d = stickAt_ - stickOrigin_;
    float l = d.length();
    return l > stickRadius && l > 0 ? stickOrigin_ + d * (stickRadius / l) : stickAt_;
}

// Only the first source to engage raises gameDown_ and only the last to release raises gameUp_; a
// key pressed while a finger steers raises neither. Change the three flags only through here.
void InputSystem::SetEngaged(bool& flag, bool on) {
    bool before = engaged();
    flag = on;
    bool after = engaged();
    if (!before && after) gameDown_ = true;
    if (before && !after) gameUp_ = true;
}

void InputSystem::PrimaryDown(Holder h, std::int64_t finger, Vec2 p) {
    holder_ = h;
    finger_ = finger;
    pointer_ = p;
    // The UI is asked once and the answer holds for the whole press, so dragging off an element
    // does not start steering.
    uiHolds_ = uiPointer ? uiPointer({PointerEvent::Phase::Down, p}) : false;
    if (uiHolds_) return;
    stickOrigin_ = stickAt_ = p;
    SetEngaged(pointerStick_, true);
}

void InputSystem::PrimaryMove(Vec2 p) {
    pointer_ = p;
    if (uiHolds_) {
        if (uiPointer) uiPointer({PointerEvent::Phase::Move, p});
        return;
    }
    stickAt_ = p;
}

void InputSystem::PrimaryUp(Vec2 p) {
    pointer_ = p;
    holder_ = Holder::None;
    if (uiHolds_) {
        // Cleared before the callback, so the UI already sees primaryHeld() as false.
        uiHolds_ = false;
        if (uiPointer) uiPointer({PointerEvent::Phase::Up, p});
        return;
    }
    stickAt_ = p;
    SetEngaged(pointerStick_, false);
}

void InputSystem::OnEvent(const InputEvent& ev) {
    if (auto* w = std::get_if<WindowEvent>(&ev)) {
        if (w->kind == WindowEventKind::Resized && w->windowWidth > 0 && w->drawableWidth > 0)
            SetWindowGeometry({float(w->windowWidth), float(w->windowHeight)}, {float(w->drawableWidth), float(w->drawableHeight)});
        // Losing focus mid-press would leave the pointer held for ever: let it go.
        if (w->kind == WindowEventKind::FocusLost && holder_ != Holder::None) PrimaryUp(pointer_);
        if (w->kind == WindowEventKind::FocusLost) {
            // The real releases may go to another window, so they are reported now; a late one
            // finds nothing in held_ and is ignored.
            for (const auto& k : held_) up_.insert(k);
            held_.clear();
        }
    } else if (auto* k = std::get_if<KeyEvent>(&ev)) {
        if (k->repeat) return;
        std::string name = Lower(k->key);
        if (k->down) {
            if (!held_.insert(name).second) return;
            down_.insert(name);
            for (const char* s : kSubmitKeys)
                if (name == s) ++actions_[int(InputAction::Submit)];
            for (const char* s : kCancelKeys)
                if (name == s) ++actions_[int(InputAction::Cancel)];
        } else if (held_.erase(name)) {
            up_.insert(name);
        }
    } else if (auto* m = std::get_if<MouseButtonEvent>(&ev)) {
        if (m->button != MouseButton::Left) return;
        Vec2 p = WindowToCanvas(m->window);
        if (m->down && holder_ == Holder::None) PrimaryDown(Holder::Mouse, 0, p);
        else if (!m->down && holder_ == Holder::Mouse) PrimaryUp(p);
    } else if (auto* mm = std::get_if<MouseMotionEvent>(&ev)) {
        Vec2 p = WindowToCanvas(mm->window);
        if (holder_ == Holder::Mouse) PrimaryMove(p);
        else if (holder_ == Holder::None) pointer_ = p;
    } else if (auto* t = std::get_if<TouchEvent>(&ev)) {
        // Touch positions are fractions: (0.5, 0.25) of a 1080 × 1920 window is point (540, 480).
        Vec2 p = WindowToCanvas({t->position.x * window_.x, t->position.y * window_.y});
        bool mine = holder_ == Holder::Finger && t->finger == finger_;
        if (t->phase == TouchPhase::Down && holder_ == Holder::None) PrimaryDown(Holder::Finger, t->finger, p);
        else if (t->phase == TouchPhase::Move && mine) PrimaryMove(p);
        else if (t->phase == TouchPhase::Up && mine) PrimaryUp(p);
    } else if (auto* w2 = std::get_if<MouseWheelEvent>(&ev)) {
        wheel_ = wheel_ + w2->delta;
    } else if (auto* d = std::get_if<ControllerDeviceEvent>(&ev)) {
        if (d->added) {
            // Indexing creates the entry, so the pad counts before it sends anything.
            pads_[d->controller];
            lastPad_ = d->controller;
        } else {
            pads_.erase(d->controller);
            // Falls back to the lowest id left; with -1, Rumble() finds no handle and returns
            // false.
            if (lastPad_ == d->controller) lastPad_ = pads_.empty() ? -1 : pads_.begin()->first;
        }
    } else if (auto* a = std::get_if<ControllerAxisEvent>(&ev)) {
        Pad& pad = pads_[a->controller];
        lastPad_ = a->controller;
        if (a->axis == "leftx") pad.left.x = a->value;
        else if (a->axis == "lefty") pad.left.y = -a->value;  // the device's +y is down
    } else if (auto* b = std::get_if<ControllerButtonEvent>(&ev)) {
        Pad& pad = pads_[b->controller];
        lastPad_ = b->controller;
        static const char* const kDpad[4] = {"dpup", "dpdown", "dpleft", "dpright"};
        for (int i = 0; i < 4; ++i)
            if (b->button == kDpad[i]) pad.dpad[i] = b->down;
        if (b->down && b->button == "a") ++actions_[int(InputAction::Submit)];
        if (b->down && (b->button == "start" || b->button == "b")) ++actions_[int(InputAction::Cancel)];
    }
}

void InputSystem::UpdateAxes() {
    // Keys: each direction is one unit; a diagonal is scaled back to the unit circle.
    Vec2 keys;
    bool anyKey = false;
    for (int i = 0; i < 4; ++i) {
        bool on = held_.count(kSteer[i][0]) || held_.count(kSteer[i][1]);
        // Opposite keys cancel out in the sum but still count as engaged.
        anyKey = anyKey || on;
        if (!on) continue;
        keys = keys + (i == 0 ? Vec2{0, 1} : i == 1 ? Vec2{0, -1} : i == 2 ? Vec2{-1, 0} : Vec2{1, 0});
    }
    // Blocking releases the keys through SetEngaged() but leaves held_ alone, so a key still down
    // afterwards steers again.
    if (steeringBlocked) {
        anyKey = false;
        keys = {};
    }
    SetEngaged(keysEngaged_, anyKey);

    // Gamepads: the left stick past its dead zone (rescaled to start from 0 there), or a d-pad.
    Vec2 pad;
    bool padOn = false;
    for (const auto& [id, p] : pads_) {
        float l = p.left.length();
        // padEngaged_ still holds last frame's state, shared by all pads, until the loop is over.
        float threshold = padEngaged_ ? kPadDeadZone : kPadEngage;
        if (l > threshold) {
            // For l = 0.6 the new length is (0.6 - 0.2) / 0.8 = 0.5; dividing by l turns that into
            // a factor for the vector. l exceeds 0.2 here, so it is never zero.
            float k = std::min(1.0f, (l - kPadDeadZone) / (1 - kPadDeadZone)) / l;
            pad = pad + p.left * k;
            padOn = true;
        }
        Vec2 dp{float(p.dpad[3]) - float(p.dpad[2]), float(p.dpad[0]) - float(p.dpad[1])};
        if (p.dpad[0] || p.dpad[1] || p.dpad[2] || p.dpad[3]) {
            pad = pad + dp;
            padOn = true;
        }
    }
    if (steeringBlocked) {
        padOn = false;
        pad = {};
    }
    SetEngaged(padEngaged_, padOn);

    Vec2 stick;
    // A 60 unit drag at radius 120 gives 0.5.
    if (pointerStick_ && stickRadius > 0) stick = ClampUnit((stickAt_ - stickOrigin_) / stickRadius);
    axes_ = ClampUnit(stick + ClampUnit(keys) + ClampUnit(pad));
}

void InputSystem::HandleInput(World&) {
    gameDown_ = gameUp_ = false;
    down_.clear();
    up_.clear();
    actions_[0] = actions_[1] = 0;
    wheel_ = {};
    std::vector<InputEvent> events;
    // Swapped out, so events queued by a callback wait for the next frame without disturbing the
    // loop.
    events.swap(queue_);
    for (const auto& e : events) OnEvent(e);
    UpdateAxes();
}

bool InputSystem::Rumble(float low, float high, std::uint32_t ms) {
    auto* gc = static_cast<SDL_GameController*>(pump_.NativeController(lastPad_));
    if (!gc) return false;
    // Clamped first, since a value beyond 16 bits would wrap; 0.5 becomes 32768.
    auto amp = [](float v) { return Uint16(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
    return SDL_GameControllerRumble(gc, amp(low), amp(high), ms) == 0;
}

InputSystem& InstallInput(World& world, InputOptions options) {
    // An existing system keeps its own options and the new ones are ignored. Otherwise the pump is
    // ensured first, so it is added ahead of the input system.
    if (auto* in = world.Get<InputSystem>()) return *in;
    return world.AddSubsystem(std::make_unique<InputSystem>(EnsureEventPump(world), std::move(options)));
}

bool IsKeyName(std::string_view name) {
    // SDL needs a terminated string, which a string_view does not promise.
    std::string s(name);
    return !s.empty() && (SDL_GetKeyFromName(s.c_str()) != SDLK_UNKNOWN || SDL_GetScancodeFromName(s.c_str()) != SDL_SCANCODE_UNKNOWN);
}

}  // namespace engine

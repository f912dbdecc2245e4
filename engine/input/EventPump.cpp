/*
 * Drains SDL's event queue and passes the events it can translate to the registered listeners as
 * engine InputEvents. Poll() delivers what Inject() queued, then reads SDL: ordinary events go
 * through Translate(), while controller arrivals and removals are handled in Poll() itself because
 * they change the list of open devices. Everything leaves through Deliver(), which also keeps the
 * count. The pump owns the controller handles it opens until the device goes away or the pump is
 * destroyed.
 */
#include "engine/input/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/core/World.h"

namespace engine {
namespace {

// Drawable pixels per window point of the window an event belongs to (1 when unknown).
Vec2 PixelRatio(Uint32 windowId) {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return {1, 1};
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // A zero size would divide by zero or collapse positions onto the origin. An 800 × 600 window
    // with a 1600 × 1200 drawable gives {2, 2}.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return {1, 1};
    return {float(dw) / float(ww), float(dh) / float(wh)};
}

// Both sizes are asked of SDL at translation time, not taken from the event; if the id no longer
// resolves they stay as WindowEvent sets them.
WindowEvent Sized(WindowEventKind kind, Uint32 windowId) {
    WindowEvent e;
    e.kind = kind;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        SDL_GetWindowSize(w, &e.windowWidth, &e.windowHeight);
        SDL_GL_GetDrawableSize(w, &e.drawableWidth, &e.drawableHeight);
    }
    return e;
}

MouseButton ButtonOf(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_X1: return MouseButton::X1;
        case SDL_BUTTON_X2: return MouseButton::X2;
        default: return MouseButton::Left;
    }
}

// The raw range is lopsided: 32767 gives exactly 1, but -32768 lands just below -1 and is clamped.
float AxisValue(Sint16 raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

/// The engine's event for one SDL event; false for events nobody above listens to.
bool Translate(const SDL_Event& ev, InputEvent& out) {
    switch (ev.type) {
        case SDL_QUIT:
            out = WindowEvent{WindowEventKind::CloseRequested};
            return true;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out = WindowEvent{WindowEventKind::CloseRequested}; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: out = WindowEvent{WindowEventKind::FocusGained}; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST: out = WindowEvent{WindowEventKind::FocusLost}; return true;
                case SDL_WINDOWEVENT_MINIMIZED: out = WindowEvent{WindowEventKind::Minimised}; return true;
                case SDL_WINDOWEVENT_RESTORED: out = Sized(WindowEventKind::Restored, ev.window.windowID); return true;
                // SIZE_CHANGED covers both the user's resizes and the program's (fullscreen).
                case SDL_WINDOWEVENT_SIZE_CHANGED: out = Sized(WindowEventKind::Resized, ev.window.windowID); return true;
                default: return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyEvent k;
            k.down = ev.type == SDL_KEYDOWN;
            k.key = SDL_GetKeyName(ev.key.keysym.sym);
            // The key name follows the keyboard layout; the scancode name, tied to the physical
            // key, is the fallback. A key with neither is dropped, since listeners tell keys apart
            // by name.
            if (k.key.empty()) k.key = SDL_GetScancodeName(ev.key.keysym.scancode);
            if (k.key.empty()) return false;
            k.repeat = ev.key.repeat != 0;
            out = std::move(k);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Mouse events that SDL makes up from touches would press the pointer twice.
            if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
            MouseButtonEvent m;
            m.down = ev.type == SDL_MOUSEBUTTONDOWN;
            m.button = ButtonOf(ev.button.button);
            m.window = {float(ev.button.x), float(ev.button.y)};
            // SDL reports window points, so with a ratio of 2 the point (100, 50) becomes drawable
            // pixel (200, 100).
            Vec2 r = PixelRatio(ev.button.windowID);
            m.drawable = {m.window.x * r.x, m.window.y * r.y};
            m.clicks = ev.button.clicks;
            out = m;
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
            MouseMotionEvent m;
            m.window = {float(ev.motion.x), float(ev.motion.y)};
            Vec2 r = PixelRatio(ev.motion.windowID);
            m.drawable = {m.window.x * r.x, m.window.y * r.y};
            m.delta = {float(ev.motion.xrel), float(ev.motion.yrel)};
            out = m;
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // A flipped wheel (natural scrolling) reports negated values; multiplying by -1 gives
            // both kinds of device the same sign.
            float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out = MouseWheelEvent{{ev.wheel.preciseX * flip, ev.wheel.preciseY * flip}};
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchEvent t;
            t.phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Down : ev.type == SDL_FINGERUP ? TouchPhase::Up : TouchPhase::Move;
            t.finger = std::int64_t(ev.tfinger.fingerId);
            // SDL normalises finger positions and movement to the window, so listeners must scale
            // them by its size to get points.
            t.position = {ev.tfinger.x, ev.tfinger.y};
            t.delta = {ev.tfinger.dx, ev.tfinger.dy};
            t.pressure = ev.tfinger.pressure;
            out = t;
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // These are the names of SDL's mapping format, such as "a" or "dpup", and InputSystem
            // matches on them. A button without a name is dropped.
            const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(ev.cbutton.button));
            if (!name) return false;
            out = ControllerButtonEvent{int(ev.cbutton.which), ev.type == SDL_CONTROLLERBUTTONDOWN, name};
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(ev.caxis.axis));
            if (!name) return false;
            out = ControllerAxisEvent{int(ev.caxis.which), name, AxisValue(ev.caxis.value)};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Handles are closed before their subsystem shuts down. SDL counts inits and quits, so the quit
// runs only if EnableControllers() succeeded.
EventPump::~EventPump() {
    for (auto& c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c.handle));
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

EventPump::ListenerId EventPump::AddListener(Listener listener) {
    // Ids count up and are not indexes, so removing one listener leaves the others' ids valid.
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void EventPump::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void EventPump::Inject(InputEvent event) { injected_.push_back(std::move(event)); }

void EventPump::Deliver(const InputEvent& e) {
    ++delivered_;
    // A copy, so a listener may add or remove listeners without invalidating this loop.
    auto listeners = listeners_;
    // A listener removed during this event is still called for it if its turn has not come, so
    // what it captures must live until the loop ends.
    for (auto& l : listeners) l.fn(e);
}

void EventPump::Poll() {
    // Events injected while these are delivered wait for the next poll.
    std::vector<InputEvent> queued;
    queued.swap(injected_);
    for (const auto& e : queued) Deliver(e);

    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_CONTROLLERDEVICEADDED) {
            // Opening the device is what makes it report buttons and axes.
            SDL_GameController* gc = SDL_GameControllerOpen(ev.cdevice.which);
            if (!gc) continue;
            // For an added device, cdevice.which is a device index, which can shift as devices
            // come and go. The instance id is what later events carry, so that is what gets
            // stored.
            int id = int(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)));
            if (NativeController(id)) {  // already open (reported at start-up and again)
                // SDL counts opens of one device, so this drops only the extra reference and the
                // stored handle stays open.
                SDL_GameControllerClose(gc);
                continue;
            }
            // Recorded before delivery, so a listener can already reach the handle through
            // NativeController().
            controllers_.push_back({id, gc});
            const char* name = SDL_GameControllerName(gc);
            Deliver(ControllerDeviceEvent{true, id, name ? name : ""});
            continue;
        }
        if (ev.type == SDL_CONTROLLERDEVICEREMOVED) {
            // Here cdevice.which is the instance id, so it compares directly with the stored ids.
            int id = int(ev.cdevice.which);
            auto it = std::find_if(controllers_.begin(), controllers_.end(), [id](const OpenController& c) { return c.id == id; });
            if (it == controllers_.end()) continue;
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->handle));
            controllers_.erase(it);
            // The handle is already closed and forgotten, so NativeController() answers null for
            // this id when listeners hear of it.
            Deliver(ControllerDeviceEvent{false, id, ""});
            continue;
        }
        InputEvent e;
        if (Translate(ev, e)) Deliver(e);
    }
}

// Repeated calls succeed without a second init, matching the single quit in the destructor. No
// device is opened here; Poll() does that as SDL announces them.
bool EventPump::EnableControllers() {
    if (controllersStarted_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    controllersStarted_ = true;
    return true;
}

// The handle remains the pump's: callers must not close it or keep it across a Poll(), which may
// close it.
void* EventPump::NativeController(int controller) const {
    for (const auto& c : controllers_)
        if (c.id == controller) return c.handle;
    return nullptr;
}

EventPump& EnsureEventPump(World& world) {
    if (EventPump* p = world.Get<EventPump>()) return *p;
    return world.AddSubsystem(std::make_unique<EventPump>());
}

bool KeyIs(const KeyEvent& e, std::string_view key) {
    // This form of std::equal also compares lengths, so "w" does not match "word". The casts are
    // needed because tolower is undefined for negative char values.
    return std::equal(e.key.begin(), e.key.end(), key.begin(), key.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace engine

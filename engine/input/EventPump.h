#pragma once
// The one place that reads the platform's event queue. Once per frame, in the frame loop's
// input stage, it hands every event to its listeners as an engine InputEvent, in arrival
// order: first the events injected since the last poll (the driver, tests), then the ones
// the platform queued. Listeners see an event during Poll() and never later.
//
// As a subsystem it polls in its HandleInput; add it before the subsystems that read the
// state its listeners build, so they see this frame's events.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/InputEvents.h"

namespace engine {

class EventPump final : public Subsystem {
public:
    using Listener = std::function<void(const InputEvent&)>;
    using ListenerId = std::uint32_t;

    EventPump() = default;
    ~EventPump() override;
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    /// Listeners are called in the order added. Adding or removing one from inside a
    /// listener takes effect from the next event.
    ListenerId AddListener(Listener listener);
    void RemoveListener(ListenerId id);

    /// Queues an event for the next Poll(), ahead of the platform's events of that poll.
    void Inject(InputEvent event);

    /// Delivers the injected events, then every event the platform has queued (none when
    /// its event system is not running, as in headless runs without a display).
    void Poll();
    void HandleInput(World&) override { Poll(); }

    /// Starts the platform's game-controller support, so connected controllers are opened
    /// and report buttons and axes. False (with nothing changed) when unavailable.
    bool EnableControllers();
    /// The platform handle of an open controller (SDL_GameController*), for rumble;
    /// null when that controller is not open.
    void* NativeController(int controller) const;

    /// Events delivered since construction (injected and polled).
    std::uint64_t delivered() const { return delivered_; }

private:
    void Deliver(const InputEvent& e);
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    std::vector<InputEvent> injected_;
    struct OpenController {
        int id;
        void* handle;
    };
    std::vector<OpenController> controllers_;
    ListenerId nextId_ = 1;
    std::uint64_t delivered_ = 0;
    bool controllersStarted_ = false;
};

/// The world's event pump, added as a subsystem if it has none yet. Every module that
/// listens to input asks through here, so there is one pump whoever installs first.
EventPump& EnsureEventPump(World& world);

/// Whether a key event names `key` ("W" matches "w" too: names compare without case).
bool KeyIs(const KeyEvent& e, std::string_view key);

}  // namespace engine

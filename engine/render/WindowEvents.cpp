/*
 * Turns window and key events from the pump into a quit request, the world's pause flag and the
 * display's state. One listener does it all, and remembers focus and minimising between events
 * because each event reports only one of them.
 */
#include "engine/render/WindowEvents.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/World.h"
#include "engine/input/EventPump.h"
#include "engine/render/Screen.h"

namespace engine {

void ConnectWindowEvents(EventPump& pump, World& world, Screen* screen) {
    struct State {
        bool focused = true, minimised = false;
    };
    // Owned by the listener through its capture, so it lasts after this function returns. The
    // defaults mean an active window until an event says otherwise.
    auto state = std::make_shared<State>();
    pump.AddListener([state, &world, screen](const InputEvent& e) {
        // Looked up for each event, because the screen may open its display after the listener is
        // added.
        Display* display = screen ? screen->display() : nullptr;
        if (const auto* we = std::get_if<WindowEvent>(&e)) {
            switch (we->kind) {
                case WindowEventKind::CloseRequested: world.RequestQuit(); return;
                case WindowEventKind::FocusGained: state->focused = true; break;
                case WindowEventKind::FocusLost: state->focused = false; break;
                case WindowEventKind::Minimised: state->minimised = true; break;
                case WindowEventKind::Restored: state->minimised = false; break;
                case WindowEventKind::Resized: return;  // the renderer reads the drawable size each frame
            }
            if (display) {
                display->SetFocused(state->focused);
                display->SetMinimised(state->minimised);
            }
            // Both conditions must clear: a window restored without focus stays paused until
            // FocusGained arrives.
            bool pause = !state->focused || state->minimised;
            if (pause != world.time().paused) spdlog::debug("engine {}", pause ? "paused (window inactive)" : "resumed");
            world.time().paused = pause;
            return;
        }
        if (const auto* k = std::get_if<KeyEvent>(&e)) {
            // Ignoring repeats keeps a held F11 from flipping the mode again and again.
            if (k->down && !k->repeat && KeyIs(*k, "F11") && display && !display->Headless())
                if (!display->SetFullscreen(!display->Fullscreen())) spdlog::warn("the system refused to change fullscreen");
        }
    });
}

}  // namespace engine

#pragma once
// What the window's own events do to the game, as one event-pump listener:
//   - a close request asks the world to quit (World::RequestQuit; the launcher then quits
//     cleanly: quit hooks, last preferences commit, exit 0);
//   - losing focus or being minimised pauses the engine (FrameTime::paused: no game code runs
//     and no game time passes; the time scale, which the game owns, is left alone) until the
//     window has focus and is restored again;
//   - F11 toggles desktop fullscreen (windowed only).
// The listener lives as long as the pump (which the world owns).
namespace engine {

class EventPump;
class Screen;
class World;

/// `screen` may be null (no window to toggle); it must outlive the pump otherwise.
void ConnectWindowEvents(EventPump& pump, World& world, Screen* screen);

}  // namespace engine

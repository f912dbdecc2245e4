#pragma once
// What the game draws into: a window, or (headless) an offscreen surface opened only when a
// picture is first asked for, so headless runs that take no screenshot never start GL.
// It outlives worlds: a relaunch keeps the same window.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Display.h"
#include "engine/render/Renderer.h"
#include "engine/render/ResolutionGovernor.h"

namespace engine {

struct ScreenOptions {
    DisplayOptions display;
    RendererOptions renderer;
    /// (0.25, 1]: fraction of the drawable's size the 3D pass runs at (Frame.h).
    float renderScale = 1;
    /// Lower the 3D pass's scale (down to `resolution.minScale`, up to `renderScale`) while
    /// frames take longer than `resolution.targetMs`, and raise it again when they are fast.
    /// Windowed only: headless pictures always use `renderScale`.
    bool dynamicResolution = false;
    ResolutionGovernorOptions resolution;
};

class Screen {
public:
    explicit Screen(ScreenOptions options) : options_(std::move(options)) {}
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// Opens the display and the renderer unless open; empty on success, else why. A failed
    /// open is not retried (its message is returned again).
    const std::string& Open();
    bool isOpen() const { return renderer_ != nullptr; }
    bool headless() const { return options_.display.headless; }
    Display* display() const { return display_.get(); }
    Renderer* renderer() const { return renderer_.get(); }
    /// Pixels of the drawable: the display's when open, else the size it would open at.
    PixelSize DrawableSize() const;
    /// The 3D pass's scale for the frame about to be drawn: `renderScale`, or with dynamic
    /// resolution on what the time since the last call asks for. Call once per drawn frame.
    float NextFrameScale();
    const ScreenOptions& options() const { return options_; }
    ScreenOptions& options() { return options_; }

private:
    ScreenOptions options_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Renderer> renderer_;
    std::string error_;
    bool tried_ = false;
    std::optional<ResolutionGovernor> governor_;
    std::chrono::steady_clock::time_point lastFrame_{};
};

}  // namespace engine

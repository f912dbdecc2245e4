#pragma once
// The window and its OpenGL 3.3 core context, or an offscreen surface of the same kind when
// running headless. Input polling lives elsewhere: it reaches the window through WindowId()
// and NativeHandle() and reports focus and minimise changes back through the setters.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// Size in pixels.
struct PixelSize {
    int width = 0, height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

struct DisplayOptions {
    std::string title = "engine";
    /// Window size in screen points; 0 picks the default: 540×960 windowed, 1080×1920 headless.
    int width = 0, height = 0;
    bool fullscreen = false;  ///< desktop fullscreen (no mode change)
    bool resizable = true;
    bool highDpi = true;      ///< ask for a drawable at the screen's native pixel density
    bool vsync = true;        ///< ignored headless
    /// No window: SDL's offscreen video driver with an EGL surface. Needs no X server.
    bool headless = false;
};

class Display;

/// Outcome of Display::Open: either a display or a message saying why there is none.
struct DisplayOpenResult {
    std::unique_ptr<Display> display;
    std::string error;  ///< empty on success
    explicit operator bool() const { return display != nullptr; }
};

class Display {
public:
    /// Opens the window (or offscreen surface) and makes its GL context current on this thread.
    /// Never aborts: without a usable display the error says so and suggests --headless.
    /// SDL picks its video driver when the first display opens; displays opened while
    /// another is alive share that driver.
    static DisplayOpenResult Open(const DisplayOptions& options);

    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /// Presents the back buffer. Read the frame back (Renderer::ReadFrame) before this.
    void Swap();
    /// Makes this display's GL context current on the calling thread again (after another
    /// display was opened, say). Returns false when SDL refused.
    bool MakeCurrent();

    /// Size of the GL drawable in pixels (larger than the window on high-DPI screens).
    PixelSize DrawableSize() const;
    /// Size of the window in screen points, the unit of SDL's mouse and touch coordinates.
    PixelSize WindowSize() const;

    /// SDL window id, to match SDL events to this window.
    std::uint32_t WindowId() const;
    /// The SDL_Window*, as an opaque pointer for the input and UI layers.
    void* NativeHandle() const;
    /// The SDL_GLContext, for the UI layer's GL back end.
    void* NativeGlContext() const;

    bool Headless() const { return headless_; }
    bool Fullscreen() const { return fullscreen_; }
    /// Switches desktop fullscreen on or off (F11). Returns false when the system refused.
    bool SetFullscreen(bool on);

    // Focus and minimise state, reported by the input layer from window events. The frame
    // loop pauses while ShouldPause() holds; headless displays are always focused.
    void SetFocused(bool focused) { focused_ = focused; }
    void SetMinimised(bool minimised) { minimised_ = minimised; }
    bool Focused() const { return focused_; }
    bool Minimised() const { return minimised_; }
    bool ShouldPause() const { return !headless_ && (!focused_ || minimised_); }

    /// "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe (...)": for logs and benchmark context.
    const std::string& GlDescription() const { return glDescription_; }

private:
    Display() = default;
    void* window_ = nullptr;     // SDL_Window*
    void* context_ = nullptr;    // SDL_GLContext
    bool headless_ = false;
    bool fullscreen_ = false;
    bool focused_ = true;
    bool minimised_ = false;
    std::string glDescription_;
};

}  // namespace engine

/*
 * Opens an SDL window or offscreen surface with an OpenGL context and wraps both in a Display that
 * owns them. Open works in a fixed order: choose the video driver, start SDL video, set the GL
 * attributes, create the window, create the context, check its version. A step that fails releases
 * what the earlier ones made and returns a message instead of a display. The destructor releases
 * the same things in reverse order.
 */
#include "engine/render/Display.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

namespace engine {
namespace {

constexpr const char* kNoDisplay = "no display: run with --headless";

// Whether the offscreen driver was forced by an earlier headless Open, so that a later
// windowed Open in the same process can give the choice back to SDL.
bool gForcedOffscreen = false;

// SDL gives an empty string when no error is set; the fallback keeps the brackets in the messages
// from being empty.
std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

}  // namespace

DisplayOpenResult Display::Open(const DisplayOptions& options) {
    DisplayOpenResult result;
    // SDL reads the driver hint when its video subsystem starts, so this choice has to come before
    // SDL_InitSubSystem.
    if (options.headless) {
        // Override so that an SDL_VIDEODRIVER=x11 left in the environment cannot win.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        gForcedOffscreen = true;
    } else if (gForcedOffscreen) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        gForcedOffscreen = false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        result.error = options.headless
                           ? "cannot start the offscreen video driver (" + SdlError() + ")"
                           : std::string(kNoDisplay) + " (" + SdlError() + ")";
        return result;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    if (driver && std::strcmp(driver, "dummy") == 0) {
        // The dummy driver has no GL at all: the same as having no display.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        result.error = std::string(kNoDisplay) + " (SDL chose the dummy video driver)";
        return result;
    }
    // SDL can end up on the offscreen driver without options.headless, for instance through the
    // environment; such a display is treated as headless too.
    bool headless = options.headless || offscreen;

    // Width and height fall back separately, for zero and negative values alike: a windowed
    // request of 800 by 0 opens at 800 by 960.
    int w = options.width > 0 ? options.width : (headless ? 1080 : 540);
    int h = options.height > 0 ? options.height : (headless ? 1920 : 960);

    // SDL uses these attributes while it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The 3D pass draws into its own framebuffer; the window only receives the final image.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!headless) {
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        // The message is built before the clean-up, because later SDL calls may replace the error
        // text.
        result.error = (headless ? std::string("cannot create the offscreen surface")
                                 : std::string(kNoDisplay)) +
                       " (" + SdlError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return result;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        result.error = "cannot create an OpenGL 3.3 core context (" + SdlError() + ")";
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return result;
    }
    SDL_GL_MakeCurrent(window, context);
    // Needs a current context. The version comes as major times ten plus minor, so 3.3 is 33 and a
    // result of 31 is reported as 3.1.
    if (epoxy_gl_version() < 33) {
        result.error = "OpenGL 3.3 is needed; the driver offers " +
                       std::to_string(epoxy_gl_version() / 10) + "." +
                       std::to_string(epoxy_gl_version() % 10);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return result;
    }
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    if (!headless) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    // Ownership passes to the Display here, and its destructor takes over the clean-up that the
    // early returns do by hand. The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Display> d(new Display());
    d->window_ = window;
    d->context_ = context;
    d->headless_ = headless;
    d->fullscreen_ = !headless && options.fullscreen;
    // glGetString can return null, which must not reach the std::string constructor.
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    d->glDescription_ = "OpenGL " + str(GL_VERSION) + ", " + str(GL_RENDERER) + " (SDL " +
                        (driver ? driver : "?") + ")";
    result.display = std::move(d);
    return result;
}

// The context goes before its window. SDL counts video subsystem starts, so the quit undoes one
// successful Open and leaves other open displays running.
Display::~Display() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Display::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

bool Display::MakeCurrent() {
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_),
                              static_cast<SDL_GLContext>(context_)) == 0;
}

PixelSize Display::DrawableSize() const {
    PixelSize s;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &s.width, &s.height);
    return s;
}

PixelSize Display::WindowSize() const {
    PixelSize s;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &s.width, &s.height);
    return s;
}

std::uint32_t Display::WindowId() const {
    return SDL_GetWindowID(static_cast<SDL_Window*>(window_));
}

void* Display::NativeHandle() const { return window_; }
void* Display::NativeGlContext() const { return context_; }

// The stored flag changes only after SDL agrees, so Fullscreen() keeps telling the old state after
// a refusal. Headless displays always refuse.
bool Display::SetFullscreen(bool on) {
    if (headless_) return false;
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_),
                                on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    fullscreen_ = on;
    return true;
}

}  // namespace engine

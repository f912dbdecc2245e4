// Opening displays. A binary of its own: SDL keeps one video driver while any display is
// open, and these tests need to choose it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/render/Display.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Sets or clears an environment variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Display, HeadlessOpensAPortraitOffscreenContextByDefault) {
    DisplayOptions o;
    o.headless = true;
    DisplayOpenResult r = Display::Open(o);
    if (!r) GTEST_SKIP() << "no GL context: " << r.error;
    Display& d = *r.display;
    EXPECT_TRUE(d.Headless());
    EXPECT_EQ(d.DrawableSize(), (PixelSize{1080, 1920}));
    EXPECT_NE(d.NativeHandle(), nullptr);
    EXPECT_NE(d.WindowId(), 0u);
    EXPECT_NE(d.GlDescription().find("OpenGL"), std::string::npos);
    // Headless runs never pause for focus: there is no window to lose it.
    d.SetFocused(false);
    d.SetMinimised(true);
    EXPECT_FALSE(d.ShouldPause());
    EXPECT_FALSE(d.SetFullscreen(true));
}

TEST(Display, WithoutADisplayTheErrorSuggestsHeadless) {
    // X11 asked for, but no server to talk to.
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv x("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    DisplayOptions o;
    o.headless = false;
    DisplayOpenResult r = Display::Open(o);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find("no display: run with --headless"), std::string::npos) << r.error;
}

TEST(Display, HeadlessWinsOverAVideoDriverLeftInTheEnvironment) {
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv x("DISPLAY", nullptr);
    DisplayOptions o;
    o.headless = true;
    o.width = 320;
    o.height = 200;
    DisplayOpenResult r = Display::Open(o);
    if (!r && r.error.find("OpenGL") != std::string::npos) GTEST_SKIP() << r.error;
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.display->DrawableSize(), (PixelSize{320, 200}));
}

TEST(Display, ARendererOutlivingItsDisplayIsDestroyedSafely) {
    DisplayOptions o;
    o.headless = true;
    o.width = 64;
    o.height = 64;
    DisplayOpenResult d = Display::Open(o);
    if (!d) GTEST_SKIP() << "no GL context: " << d.error;
    RendererCreateResult r = Renderer::Create({.shadowMapSize = 256});
    ASSERT_TRUE(r) << r.error;
    r.renderer->Render(FrameDesc{}, d.display->DrawableSize());
    d.display.reset();
    r.renderer.reset();  // must not call GL without a context
    SUCCEED();
}

}  // namespace
}  // namespace engine

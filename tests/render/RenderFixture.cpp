/*
 * Opens a headless display and a renderer once and draws test frames with them. Both live in
 * function-local statics, so each later suite finds them ready and returns early from its setup.
 * If opening fails, the stored reason stops further attempts and makes SetUp() skip each test
 * before it can touch a null renderer.
 */
#include "tests/render/RenderFixture.h"

#include <cmath>
#include <cstdlib>

namespace engine::test {

std::unique_ptr<Display>& RenderTest::displayStore() {
    static std::unique_ptr<Display> d;
    return d;
}
std::unique_ptr<Renderer>& RenderTest::rendererStore() {
    static std::unique_ptr<Renderer> r;
    return r;
}
std::string& RenderTest::skipReason() {
    static std::string s;
    return s;
}

void RenderTest::SetUpTestSuite() {
    // This first call to displayStore() comes before any to rendererStore(). Statics are destroyed
    // in reverse order, so at exit the renderer goes before the display.
    if (displayStore() || !skipReason().empty()) return;
    DisplayOptions o;
    o.headless = true;
    o.width = 216;
    o.height = 384;
    DisplayOpenResult d = Display::Open(o);
    if (!d) {
        skipReason() = "no GL context: " + d.error;
        return;
    }
    RendererCreateResult r = Renderer::Create({.shadowMapSize = 1024});
    if (!r) {
        skipReason() = "renderer: " + r.error;
        return;
    }
    // Stored only after both were created, so a display in the store implies a renderer too.
    displayStore() = std::move(d.display);
    rendererStore() = std::move(r.renderer);
}

// Nothing is released here because the next suite reuses the same objects.
void RenderTest::TearDownTestSuite() {}

void RenderTest::SetUp() {
    if (!skipReason().empty()) GTEST_SKIP() << skipReason();
}

Display* RenderTest::display() { return displayStore().get(); }
Renderer* RenderTest::renderer() { return rendererStore().get(); }

Image RenderTest::RenderImage(const FrameDesc& frame, PixelSize size) {
    renderer()->Render(frame, size);
    Image img = renderer()->ReadFrame();
    // RENDER_TEST_DUMP=DIR keeps every rendered frame as DIR/<test>_<n>.png for a look.
    if (const char* dir = std::getenv("RENDER_TEST_DUMP")) {
        // The counter runs across all tests of the process, so several frames from one test get
        // different file names.
        static int n = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WritePng(img, std::string(dir) + "/" + info->name() + "_" + std::to_string(n++) + ".png");
    }
    return img;
}

CameraView RenderTest::FrontCamera() {
    CameraView c;
    c.position = {0, 1.5f, -6};
    c.rotation = Quat::Euler({10, 0, 0});
    c.fieldOfView = 50;
    c.nearClip = 0.3f;
    c.farClip = 200;
    return c;
}

FrameDesc RenderTest::PlainFrame(std::span<const DrawItem> items) {
    FrameDesc f;
    f.camera = FrontCamera();
    f.items = items;
    f.sun.shadows = false;
    f.fog.enabled = false;
    f.sky = {0.2f, 0.4f, 0.8f};
    return f;
}

}  // namespace engine::test

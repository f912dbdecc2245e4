/*
 * Gives each UI test a temporary project on disk and a world loaded from it, all drawn through one
 * headless screen. SetUp makes the directory, Load writes the scene and builds the world, and the
 * mouse helpers queue events that take effect when Step runs a frame. Tests speak in canvas units,
 * which WindowPointOf turns into window points using the sizes last given to Window. Load must
 * come before anything that uses the world, such as Step, At or Draw.
 */
#include "tests/ui/UiFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/core/Project.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Rendering.h"
#include "engine/render/RenderSubsystem.h"

namespace ui_test {

namespace fs = std::filesystem;

// Built on first use and shared by every test in the process, so the screen and its options are
// set up once and not per test.
engine::Screen& UiTest::screen() {
    static engine::Screen s([] {
        engine::ScreenOptions o;
        o.display.headless = true;
        o.display.width = kScreenWidth;
        o.display.height = kScreenHeight;
        o.renderer.shadowMapSize = 256;
        return o;
    }());
    return s;
}

const std::string& UiTest::glError() { return screen().Open(); }

void UiTest::SetUp() {
    engine::RegisterRenderComponents();
    engine::ui::RegisterUiComponents();
    if (!engine::Types().Find<Receiver>()) engine::Types().Register<Receiver>("Receiver");
    char tmpl[] = "/tmp/chainbreak-ui-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "scenes");
    fs::copy(fs::path(CHAINBREAK_SOURCE_CONTENT) / "ui", dir / "ui", fs::copy_options::recursive);
    Write("project.json", R"({"scenes": ["Test"]})");
}

void UiTest::TearDown() {
    world.reset();
    fs::remove_all(dir);
}

void UiTest::Write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << text;
}

// Goes through the same files and loaders as a real project instead of building objects by hand.
// It can be called again in a test; the earlier world and references into it are then gone.
void UiTest::Load(const nlohmann::json& objects) {
    Write("scenes/Test.json", nlohmann::json{{"objects", objects}}.dump(1));
    engine::Project p;
    engine::LoadResult r = engine::Project::Load(dir, p);
    ASSERT_TRUE(r.ok()) << r.Format();
    // Assigning the new world alone would construct it while the old one still existed, so the old
    // one is destroyed first.
    world.reset();  // one world at a time
    world = std::make_unique<engine::World>(std::move(p));
    engine::InstallRendering(*world, screen());
    engine::ui::InstallUi(*world, {.contentDir = dir});
    ASSERT_TRUE(ui().loadProblems().ok()) << ui().loadProblems().Format();
    r = world->templates().LoadAll();
    ASSERT_TRUE(r.ok()) << r.Format();
    r = world->LoadSceneNow("Test");
    ASSERT_TRUE(r.ok()) << r.Format();
    // Window may have been called before any world existed, when it could only store the sizes.
    // They are handed to the new world's input here.
    Window(windowW_, windowH_, drawableW_, drawableH_);
}

void UiTest::LoadFixture(const std::string& name) {
    nlohmann::json doc;
    engine::LoadResult r = engine::ReadJsonFile(fs::path(UI_FIXTURES) / (name + ".json"), name, doc);
    ASSERT_TRUE(r.ok()) << r.Format();
    Load(doc["objects"]);
}

void UiTest::Step(int frames) {
    for (int i = 0; i < frames; ++i) world->RunFrame(1.0 / 60.0, false);
}

void UiTest::Window(float w, float h, float dw, float dh) {
    windowW_ = w;
    windowH_ = h;
    drawableW_ = dw > 0 ? dw : w;
    drawableH_ = dh > 0 ? dh : h;
    if (world) input().SetWindowGeometry({windowW_, windowH_}, {drawableW_, drawableH_});
}

// Fits the 1080 × 1920 canvas centred in the drawable, flips y because canvas y runs up, then
// scales pixels to points. In a 1920 × 1080 window s is 0.5625 and ox 656.25, so canvas (290,
// 1260) lands at about (819.4, 371.3).
engine::Vec2 UiTest::WindowPointOf(engine::Vec2 c) const {
    float s = std::min(drawableW_ / 1080.0f, drawableH_ / 1920.0f);
    float ox = (drawableW_ - 1080.0f * s) / 2, oy = (drawableH_ - 1920.0f * s) / 2;
    float px = ox + c.x * s, py = drawableH_ - (oy + c.y * s);  // drawable pixels from the top
    return {px * windowW_ / drawableW_, py * windowH_ / drawableH_};
}

void UiTest::MouseDown(engine::Vec2 w) {
    pump().Inject(engine::MouseMotionEvent{w, w, {}});
    pump().Inject(engine::MouseButtonEvent{true, engine::MouseButton::Left, w, w, 1});
}
void UiTest::MouseMove(engine::Vec2 w) { pump().Inject(engine::MouseMotionEvent{w, w, {}}); }
void UiTest::MouseUp(engine::Vec2 w) {
    pump().Inject(engine::MouseMotionEvent{w, w, {}});
    pump().Inject(engine::MouseButtonEvent{false, engine::MouseButton::Left, w, w, 1});
}
// Press and release are both queued before the one frame runs, so this also relies on a tap that
// fits inside a single frame being noticed.
void UiTest::TapWindow(engine::Vec2 w) {
    MouseDown(w);
    MouseUp(w);
    Step();
}

engine::GameObject& UiTest::At(const std::string& path) {
    engine::GameObject* o = world->FindPath(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

engine::Image UiTest::Draw() {
    std::string error;
    engine::Image img = world->Get<engine::RenderSubsystem>()->RenderImage(*world, &error);
    EXPECT_TRUE(error.empty()) << error;
    // UI_TEST_DUMP=DIR keeps every drawn frame as DIR/<test>_<n>.png for a look.
    if (const char* out = std::getenv("UI_TEST_DUMP")) {
        // Counts over the whole process, so several frames drawn by one test get different file
        // names.
        static int n = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        engine::WritePng(img, std::string(out) + "/" + info->name() + "_" + std::to_string(n++) + ".png");
    }
    return img;
}

// Counts pixels in the half-open box x0..x1, y0..y1, clipped to the image, so a box wholly outside
// gives 0. Each colour channel may differ by up to tol inclusive; alpha is not compared.
int CountPixels(const engine::Image& img, int x0, int y0, int x1, int y1, engine::Rgba8 c, int tol) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
            engine::Rgba8 p = img.At(x, y);
            if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol) ++n;
        }
    return n;
}

}  // namespace ui_test

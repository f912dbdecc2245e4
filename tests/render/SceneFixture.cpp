/*
 * Gives each test its own content folder, builds a world from the JSON in it and draws that world
 * on a shared screen. SetUp() writes the project file, and Load() adds the scene, creates the
 * world, attaches rendering and then loads the scene. Step(), Draw() and At() use the world
 * without checking it, so Load() has to succeed first.
 */
#include "tests/render/SceneFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Project.h"
#include "engine/render/Rendering.h"

namespace engine::test {

Screen& SceneTest::screen() {
    static Screen s([] {
        ScreenOptions o;
        o.display.headless = true;
        o.display.width = kWidth;
        o.display.height = kHeight;
        o.renderer.shadowMapSize = 1024;
        return o;
    }());
    return s;
}

const std::string& SceneTest::glError() { return screen().Open(); }

void SceneTest::SetUpTestSuite() { RegisterRenderComponents(); }

void SceneTest::SetUp() {
    // mkdtemp() creates the folder and writes its unique name over the X characters, so this must
    // be a writable array.
    char tmpl[] = "/tmp/chainbreak-render-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir / "scenes");
    Write("project.json", R"({"scenes": ["Test"]})");
}

void SceneTest::TearDown() {
    // The world goes first, so it never outlives the content folder it was loaded from.
    world.reset();
    std::filesystem::remove_all(dir);
}

void SceneTest::Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << text;
}

void SceneTest::Load(const nlohmann::json& objects) {
    Write("scenes/Test.json", nlohmann::json{{"objects", objects}}.dump());
    Project p;
    LoadResult r = Project::Load(dir, p);
    // ASSERT returns from Load() only. The calling test carries on with whatever world it had
    // before.
    ASSERT_TRUE(r.ok()) << r.Format();
    // Assigning over the old world would construct the new one before destroying the old, hence
    // the explicit reset.
    world.reset();  // one world at a time
    world = std::make_unique<World>(std::move(p));
    InstallRendering(*world, screen());
    r = world->LoadSceneNow("Test");
    ASSERT_TRUE(r.ok()) << r.Format();
}

void SceneTest::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) world->RunFrame(dt, false);
}

Image SceneTest::Draw() {
    if (!glError().empty()) {
        ADD_FAILURE() << "no GL context: " << glError();  // tests that draw check glError() first
        return {};
    }
    std::string error;
    Image img = world->Get<RenderSubsystem>()->RenderImage(*world, &error);
    EXPECT_TRUE(error.empty()) << error;
    // RENDER_TEST_DUMP=DIR keeps every drawn frame as DIR/<test>_<n>.png for a look.
    if (const char* out = std::getenv("RENDER_TEST_DUMP")) {
        static int n = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WritePng(img, std::string(out) + "/" + info->name() + "_" + std::to_string(n++) + ".png");
    }
    return img;
}

GameObject& SceneTest::At(const std::string& path) {
    GameObject* o = world->FindPath(path);
    // A reference can't stand for "not found", so a wrong path throws, which ends the test as a
    // failure.
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

Value SceneTest::Call(Component& c, const std::string& op, std::vector<Value> args) {
    const OpDesc* d = c.type().FindOp(op);
    if (!d) throw std::runtime_error(c.type().name + " has no operation " + op);
    return d->invoke(c, args);
}

// The same view as RenderTest::FrontCamera(), with PlainFrame()'s sky colour as the background, so
// expected pixels carry over between the two fixtures.
nlohmann::json SceneTest::FrontCamera() {
    return {{"name", "Camera"}, {"tag", "MainCamera"}, {"position", {0, 1.5, -6}}, {"rotation", {10, 0, 0}},
            {"components", {{{"type", "Camera"}, {"fieldOfView", 50}, {"nearClip", 0.3}, {"farClip", 200},
                             {"backgroundColor", {0.2, 0.4, 0.8, 1}}}}}};
}

}  // namespace engine::test

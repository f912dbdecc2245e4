// The camera rig's defeat effect on the real World 1, drawn offscreen in the real host: the
// level that was in colour is drawn grey once the effect has run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/render/Screen.h"
#include "level/MainGame.h"

namespace test {
namespace {

/// Mean over the frame of each pixel's largest channel difference (0 for pure grey), in bytes.
double MeanChroma(const engine::Image& img) {
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const engine::Rgba8 p = img.At(x, y);
            sum += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
        }
    return sum / double(img.width * img.height);
}

TEST(MainCameraPictureTest, AfterTheDefeatEffectTheLevelIsDrawnGrey) {
    level::MainGame::DevShortcuts = false;
    app::GameHost host;
    engine::ScreenOptions screen;
    screen.display.headless = true;
    screen.display.width = 108;
    screen.display.height = 192;
    host.ConfigureScreen(screen);
    auto opened = host.Open(app::ResolveContentDir(""), "", true);
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(host.Launch(0).ok());
    app::Driver driver(host, 0);
    for (const char* k : {"FirstLoading", "ProgressLevel", "FirtLaunch_DailyReward"})
        driver.HandleLine(nlohmann::json{{"cmd", "prefs.set"}, {"key", k}, {"int", 1}}.dump());
    ASSERT_TRUE(driver.HandleLine(R"({"cmd":"load","scene":"World 1"})").value("ok", false));
    engine::World& w = *host.world();
    // The screens are drawn over the level in full colour: only the level is judged.
    w.FindPath("Canvas")->SetActive(false);
    auto* render = w.Get<engine::RenderSubsystem>();
    ASSERT_TRUE(render);
    std::string error;
    const engine::Image before = render->RenderImage(w, &error);
    if (before.Empty()) GTEST_SKIP() << "nothing can be drawn here: " << error;
    engine::CallOp(engine::FindByClass(w.FindWithTag("MainCamera"), "MainCamera"), "Wasted");
    driver.HandleLine(R"({"cmd":"advance","seconds":3})");
    const engine::Image after = render->RenderImage(w, &error);
    ASSERT_FALSE(after.Empty()) << error;
    EXPECT_GT(MeanChroma(before), 10) << "sky, grass and walls in colour";
    EXPECT_LT(MeanChroma(after), 3) << "r, g and b equal over the frame, but for rounding";
    host.Close();
}

}  // namespace
}  // namespace test

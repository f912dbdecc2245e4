// The UI's cost: a full screen of 150 widgets with Chinese text per frame (draw lists on the
// CPU, and submitted through GL on an offscreen 1080 × 1920 screen), against raw Dear ImGui
// drawing the same number of rectangles and strings; the font atlas built from the content's
// characters at start, against raw ImGui building the same glyphs from the font file, and the
// whole common Chinese range for scale.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Project.h"
#include "engine/core/World.h"
#include "engine/render/Rendering.h"
#include "engine/render/Screen.h"
#include "engine/ui/ContentGlyphs.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontSettings.h"
#include "engine/ui/UiSubsystem.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kLabels[] = {"开始游戏", "继续", "商店", "每日任务", "礼物", "设置", "声音", "震动", "下一关", "重新开始",
                               "领取奖励", "观看视频", "金币", "装备", "龙卷风", "加速", "独眼巨人", "暗器", "藏起来", "两个球"};

json Rt(float x, float y, float w, float h) {
    return {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

/// 150 widgets on one canvas: 40 buttons (image and label), 40 labels (half outlined),
/// 30 icons, 20 bars (track and fill) and 20 more labels with numbers.
json Screen150() {
    json kids = json::array();
    int n = 0;
    auto add = [&](json o) {
        o["name"] = "W" + std::to_string(n++);
        kids.push_back(std::move(o));
    };
    const char* sprites[] = {"Coin", "Star", "Gift", "Gem", "Lock", "Settings"};
    for (int i = 0; i < 40; ++i)
        add({{"components", {Rt(140 + (i % 4) * 260, 200 + (i / 4) * 160, 240, 120), {{"type", "Image"}, {"sprite", "ButtonGreen"}},
                             {{"type", "Button"}}}},
             {"children", {{{"name", "L"}, {"components", {Rt(120, 60, 220, 90), {{"type", "Text"}, {"text", kLabels[i % 20]}, {"fontSize", 40},
                                                                                  {"color", {1, 1, 1, 1}}, {"outlineWidth", 2}}}}}}}});
    for (int i = 0; i < 40; ++i)
        add({{"components", {Rt(140 + (i % 4) * 260, 1850 - (i / 4) * 50, 240, 44),
                             {{"type", "Text"}, {"text", std::string(kLabels[(i + 7) % 20]) + "：" + kLabels[(i + 3) % 20]},
                              {"fontSize", 34}, {"outlineWidth", i % 2 ? 2 : 0}}}}});
    for (int i = 0; i < 30; ++i)
        add({{"components", {Rt(60 + (i % 10) * 100, 1700 - (i / 10) * 100, 80, 80), {{"type", "Image"}, {"sprite", sprites[i % 6]}}}}});
    for (int i = 0; i < 20; ++i)
        add({{"components", {Rt(280 + (i % 2) * 520, 1450 - (i / 2) * 60, 480, 44), {{"type", "Image"}, {"sprite", "BarBack"}}}},
             {"children", {{{"name", "F"}, {"components", {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                                                           {{"type", "Image"}, {"sprite", "BarFill"}, {"fillMethod", "Horizontal"}, {"fillAmount", 0.05 * i}}}}}}}});
    for (int i = 0; i < 20; ++i)
        add({{"components", {Rt(100 + (i % 5) * 220, 150 + (i / 5) * 10, 200, 40), {{"type", "Text"}, {"text", std::to_string(1000 * i + 7) + " 金币"}, {"fontSize", 30}}}}});
    return json::array({{{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}}, {"children", kids}}});
}

/// A content folder with the game's ui/ and the 150-widget screen, and a world on it.
struct Fixture {
    fs::path dir;
    std::unique_ptr<engine::World> world;
    engine::ui::UiSubsystem* ui = nullptr;

    explicit Fixture(engine::Screen* screen) {
        engine::RegisterRenderComponents();
        engine::ui::RegisterUiComponents();
        char tmpl[] = "/tmp/chainbreak-uibench-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "scenes");
        fs::copy(fs::path(CHAINBREAK_SOURCE_CONTENT) / "ui", dir / "ui", fs::copy_options::recursive);
        std::ofstream(dir / "project.json") << R"({"scenes": ["Screen"]})";
        std::ofstream(dir / "scenes/Screen.json") << json{{"objects", Screen150()}}.dump();
        engine::Project p;
        engine::Project::Load(dir, p);
        world = std::make_unique<engine::World>(std::move(p));
        if (screen) engine::InstallRendering(*world, *screen);
        ui = &engine::ui::InstallUi(*world, {.contentDir = dir});
        world->LoadSceneNow("Screen");
        world->RunFrame(1.0 / 60, false);
    }
    ~Fixture() {
        world.reset();
        fs::remove_all(dir);
    }
};

// ---- per frame ----------------------------------------------------------------------------

void BM_UiDrawLists150(benchmark::State& state) {
    Fixture f(nullptr);
    int vertices = f.ui->BuildDrawLists({1080, 1920});  // the first builds the atlas
    for (auto _ : state) benchmark::DoNotOptimize(f.ui->BuildDrawLists({1080, 1920}));
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_UiDrawLists150)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_UiHitTest150(benchmark::State& state) {
    Fixture f(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(f.ui->HitTest({540, 960}));
}
BENCHMARK(BM_UiHitTest150)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

/// Raw ImGui: 150 filled rounded rectangles and 130 strings of the same text, on the same
/// kind of atlas; no tree, no sprites, no layout.
void BM_RawImGuiSameCount(benchmark::State& state) {
    Fixture f(nullptr);
    f.ui->BuildDrawLists({1080, 1920});
    ImFont* font = f.ui->font().font();
    for (auto _ : state) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {1080, 1920};
        io.DeltaTime = 1 / 60.0f;
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        for (int i = 0; i < 150; ++i) {
            float x = float(i % 10) * 100, y = float(i / 10) * 120;
            dl->AddRectFilled({x, y}, {x + 90, y + 60}, IM_COL32(60, 180, 80, 255), 20);
            if (i < 130) dl->AddText(font, 40, {x + 5, y + 10}, IM_COL32_WHITE, kLabels[i % 20]);
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
        state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    }
}
BENCHMARK(BM_RawImGuiSameCount)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

/// The whole UI pass on an offscreen screen: draw lists and GL submission, waited for
/// (glFinish), as the overlay runs after the 3D picture; at 1080 × 1920 and at the window's
/// default 540 × 960 (argument: the drawable's width).
void BM_UiOverlayGl150(benchmark::State& state) {
    static engine::Screen screen([] {
        engine::ScreenOptions o;
        o.display.headless = true;
        o.display.width = 1080;
        o.display.height = 1920;
        return o;
    }());
    if (!screen.Open().empty()) {
        state.SkipWithError(("no GL context: " + screen.Open()).c_str());
        return;
    }
    Fixture f(&screen);
    engine::PixelSize size{int(state.range(0)), int(state.range(0)) * 16 / 9};
    f.ui->Draw(size);
    glFinish();
    for (auto _ : state) {
        f.ui->Draw(size);
        glFinish();
    }
}
BENCHMARK(BM_UiOverlayGl150)->Arg(1080)->Arg(540)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// ---- at start -----------------------------------------------------------------------------

std::set<char32_t> ContentCharacters() {
    std::set<char32_t> out;
    for (const auto& [c, u] : engine::ui::ScanContentGlyphs(CHAINBREAK_SOURCE_CONTENT).firstUse) out.insert(c);
    return out;
}

void BM_ScanContentText(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) n = engine::ui::ScanContentGlyphs(CHAINBREAK_SOURCE_CONTENT).firstUse.size();
    state.counters["characters"] = double(n);
}
BENCHMARK(BM_ScanContentText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FontAtlasFromContent(benchmark::State& state) {
    std::set<char32_t> chars = ContentCharacters();
    engine::ui::FontSettings s;
    engine::ui::LoadFontSettings(CHAINBREAK_SOURCE_CONTENT, s);
    for (auto _ : state) {
        engine::ui::FontAtlas atlas;
        std::string error;
        atlas.Open(s.font, s.face, error);
        atlas.Build(chars, float(state.range(0)), error);
        benchmark::DoNotOptimize(atlas.glyphCount());
    }
    state.counters["glyphs"] = double(chars.size());
}
BENCHMARK(BM_FontAtlasFromContent)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(10);

/// Raw ImGui doing the same work: the same characters from the font file, at the same two
/// sizes (the line height and twice it), one horizontal sample, one-byte texels.
void BM_RawImGuiAtlasSameGlyphs(benchmark::State& state) {
    std::set<char32_t> chars = ContentCharacters();
    ImFontGlyphRangesBuilder b;
    for (char32_t c : chars)
        if (c <= 0xFFFF) b.AddChar(ImWchar(c));
    ImVector<ImWchar> ranges;
    b.BuildRanges(&ranges);
    float px = float(state.range(0));
    for (auto _ : state) {
        ImFontAtlas atlas;
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        atlas.AddFontFromFileTTF(engine::ui::kDefaultFontPath, px, &cfg, ranges.Data);
        atlas.AddFontFromFileTTF(engine::ui::kDefaultFontPath, px * 2, &cfg, ranges.Data);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
        benchmark::DoNotOptimize(pixels);
        state.counters["texture_kib"] = double(w) * h / 1024.0;
    }
}
BENCHMARK(BM_RawImGuiAtlasSameGlyphs)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The whole common Chinese range, for scale: what building without the content scan costs.
void BM_RawImGuiAtlasCommonChinese(benchmark::State& state) {
    for (auto _ : state) {
        ImFontAtlas atlas;
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        atlas.AddFontFromFileTTF(engine::ui::kDefaultFontPath, 64, &cfg, atlas.GetGlyphRangesChineseSimplifiedCommon());
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&px, &w, &h);
        state.counters["texture_mib"] = double(w) * h / 1048576.0;
    }
}
BENCHMARK(BM_RawImGuiAtlasCommonChinese)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The UI drawn over the frame on an offscreen screen of the default window's size: how much of
// a bar a fill amount covers, text that never shows a box, and a sample screen kept as a
// picture to look at.
#include "tests/ui/UiFixture.h"

#include <cstdlib>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace ui_test {
namespace {

using engine::Rgba8;
using engine::Vec2;
using nlohmann::json;

// Canvas units → pixels of the 540 × 960 screen: half.
constexpr float kScale = 0.5f;

json CanvasWith(const json& child) {
    return json::array({{{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}}, {"children", {child}}}});
}

/// Pixels of the canvas rectangle [x0, x1] × [y0, y1] (canvas units) that are about `c`.
int Covered(const engine::Image& img, float x0, float y0, float x1, float y1, Rgba8 c) {
    int px0 = int(x0 * kScale), px1 = int(x1 * kScale);
    int py0 = img.height - int(y1 * kScale), py1 = img.height - int(y0 * kScale);
    return CountPixels(img, px0, py0, px1, py1, c, 40);
}

struct FillCase {
    const char* name;
    const char* sprite;  ///< "" for a plain rectangle
    const char* method;
    int origin;
    float width, height;  ///< canvas units
};

class Fill : public UiTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fill, HalfAFillCoversHalfTheBarsPixels) {
    UI_REQUIRE_GL();
    const FillCase& c = GetParam();
    json image = {{"type", "Image"}, {"fillMethod", c.method}, {"fillOrigin", c.origin}, {"fillAmount", 1.0}, {"color", {1, 1, 1, 1}}};
    if (*c.sprite) image["sprite"] = c.sprite;
    Load(CanvasWith({{"name", "Bar"}, {"components", {{{"type", "RectTransform"}, {"sizeDelta", {c.width, c.height}}}, image}}}));
    auto& img = Get<engine::ui::Image>("Canvas/Bar");
    float x0 = 540 - c.width / 2, x1 = 540 + c.width / 2, y0 = 960 - c.height / 2, y1 = 960 + c.height / 2;
    // A sprite's own colours: count what is not the black background.
    auto count = [&](const engine::Image& frame) {
        int all = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                Rgba8 p = frame.At(x, y);
                all += (p.r + p.g + p.b) > 3 * 60;
            }
        return all;
    };
    int full = *c.sprite ? count(Draw()) : Covered(Draw(), x0, y0, x1, y1, {255, 255, 255, 255});
    ASSERT_GT(full, 1000);
    img.fillAmount = 0.5f;
    int half = *c.sprite ? count(Draw()) : Covered(Draw(), x0, y0, x1, y1, {255, 255, 255, 255});
    EXPECT_NEAR(double(half) / full, 0.5, 0.02) << half << " of " << full;
    img.fillAmount = 0;
    EXPECT_EQ(*c.sprite ? count(Draw()) : Covered(Draw(), x0, y0, x1, y1, {255, 255, 255, 255}), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fill,
                         ::testing::Values(FillCase{"HorizontalRectangle", "", "Horizontal", 0, 800, 100},
                                           FillCase{"HorizontalFromTheRight", "", "Horizontal", 1, 800, 100},
                                           FillCase{"VerticalRectangle", "", "Vertical", 0, 120, 700},
                                           FillCase{"RadialRectangle", "", "Radial", 2, 400, 400},
                                           FillCase{"SlicedRoundBar", "BarFill", "Horizontal", 0, 800, 80},
                                           FillCase{"RadialDial", "Dial", "Radial", 0, 500, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, HorizontalFillGrowsFromItsOrigin) {
    UI_REQUIRE_GL();
    Load(CanvasWith({{"name", "Bar"},
                     {"components",
                      {{{"type", "RectTransform"}, {"sizeDelta", {800, 100}}},
                       {{"type", "Image"}, {"fillMethod", "Horizontal"}, {"fillAmount", 0.25}}}}}));
    engine::Image frame = Draw();
    // The left quarter is covered, the rest of the bar is not.
    EXPECT_GT(Covered(frame, 145, 920, 335, 1000, {255, 255, 255, 255}), 0.95 * 95 * 40);
    EXPECT_EQ(Covered(frame, 345, 920, 935, 1000, {255, 255, 255, 255}), 0);
}

TEST_F(UiTest, CharactersTheFontLacksDrawNothingRatherThanBoxes) {
    UI_REQUIRE_GL();
    auto label = [](const char* s) {
        return CanvasWith({{"name", "Label"},
                           {"components",
                            {{{"type", "RectTransform"}, {"sizeDelta", {900, 200}}},
                             {{"type", "Text"}, {"text", s}, {"fontSize", 120}, {"color", {1, 1, 1, 1}}}}}});
    };
    Load(label("AB"));
    engine::Image plain = Draw();
    // U+1F600 is beyond what the atlas can hold, U+E000 is private use (in no font): both
    // are left out, so the line is exactly "AB" again.
    Get<engine::ui::Text>("Canvas/Label").text = "A\xF0\x9F\x98\x80\xEE\x80\x80" "B";
    engine::Image odd = Draw();
    EXPECT_EQ(plain.pixels, odd.pixels);
}

TEST_F(UiTest, TextMadeByCodeGetsItsCharactersAtTheNextFrameDrawn) {
    UI_REQUIRE_GL();
    Load(CanvasWith({{"name", "Label"},
                     {"components",
                      {{{"type", "RectTransform"}, {"sizeDelta", {900, 300}}},
                       {{"type", "Text"}, {"text", ""}, {"fontSize", 200}, {"color", {1, 1, 1, 1}}}}}}));
    Draw();
    // Not in any content text of this test: the atlas has to grow for it.
    const char* rare = "\xE9\xBE\x98";  // 龘
    ASSERT_FALSE(ui().font().Has(U'\u9F98'));
    Get<engine::ui::Text>("Canvas/Label").text = rare;
    engine::Image frame = Draw();
    EXPECT_TRUE(ui().font().Has(U'\u9F98'));
    EXPECT_GT(Covered(frame, 390, 810, 690, 1110, {255, 255, 255, 255}), 400) << "the glyph is drawn in that very frame";
}

TEST_F(UiTest, SampleScreenWithChineseTextBarsButtonsAndToggles) {
    UI_REQUIRE_GL();
    LoadFixture("SampleScreen");
    engine::Image frame = Draw();
    ASSERT_EQ(frame.width, kScreenWidth);
    // Kept for a look: UI_SAMPLE_PNG names the file (the test log says where it went).
    std::string out = std::getenv("UI_SAMPLE_PNG") ? std::getenv("UI_SAMPLE_PNG") : "";
    if (!out.empty()) {
        EXPECT_EQ(engine::WritePng(frame, out), "");
        std::printf("sample screen: %s\n", out.c_str());
    }
    // The panel is white-ish where no widget is; the title ribbon orange; the progress bar
    // yellow up to 65 % of its track.
    auto near = [&](const char* what, Vec2 canvas, Rgba8 want, int tol) {
        Rgba8 p = frame.At(int(canvas.x * kScale), frame.height - 1 - int(canvas.y * kScale));
        EXPECT_TRUE(std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol && std::abs(p.b - want.b) <= tol)
            << what << ": " << int(p.r) << ", " << int(p.g) << ", " << int(p.b);
    };
    near("panel body", {160, 1200}, {240, 244, 250, 255}, 20);
    near("progress fill", {420, 990}, {241, 165, 30, 255}, 45);
    near("progress track past the fill", {800, 990}, {45, 60, 102, 255}, 30);
}

}  // namespace
}  // namespace ui_test

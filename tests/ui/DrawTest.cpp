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

/// Bounding box (pixels, rows from the top) of the pixels brighter than the black background.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box LitBox(const engine::Image& img) {
    Box b;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgba8 p = img.At(x, y);
            if (p.r + p.g + p.b < 3 * 100) continue;
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        }
    return b;
}

TEST_F(UiTest, TextSitsWhereItsAlignmentSays) {
    UI_REQUIRE_GL();
    // An 800 × 400 rectangle at the centre: pixels x 70..470, rows 380..580 of the 540 × 960 frame.
    struct Case {
        const char* alignment;
        int column, row;  ///< 0 left/upper, 1 centre/middle, 2 right/lower
    };
    const Case cases[] = {{"UpperLeft", 0, 0}, {"MiddleCenter", 1, 1}, {"LowerRight", 2, 2}, {"UpperRight", 2, 0}, {"LowerLeft", 0, 2}};
    for (const Case& c : cases) {
        Load(CanvasWith({{"name", "Label"},
                         {"components",
                          {{{"type", "RectTransform"}, {"sizeDelta", {800, 400}}},
                           {{"type", "Text"}, {"text", "开始游戏"}, {"fontSize", 100}, {"alignment", c.alignment}, {"color", {1, 1, 1, 1}}}}}}));
        Box b = LitBox(Draw());
        ASSERT_GE(b.x1, 0) << c.alignment << ": nothing drawn";
        const int left = 70, right = 470, top = 380, bottom = 580, slack = 12;
        // The block's edge on the aligned side (or its middle) against the rectangle's.
        int across[3] = {b.x0, (b.x0 + b.x1) / 2, b.x1}, down[3] = {b.y0, (b.y0 + b.y1) / 2, b.y1};
        int wantAcross[3] = {left, (left + right) / 2, right}, wantDown[3] = {top, (top + bottom) / 2, bottom};
        EXPECT_NEAR(across[c.column], wantAcross[c.column], c.column == 1 ? 3 : slack) << c.alignment;
        EXPECT_NEAR(down[c.row], wantDown[c.row], c.row == 1 ? 6 : slack) << c.alignment;
        EXPECT_GE(b.x0, left - 1);
        EXPECT_LE(b.x1, right + 1) << "inside the rectangle";
    }
}

TEST_F(UiTest, PreservedAspectKeepsASquareSpriteSquareAndCentred) {
    UI_REQUIRE_GL();
    Load(CanvasWith({{"name", "Icon"},
                     {"components",
                      {{{"type", "RectTransform"}, {"sizeDelta", {800, 200}}},
                       {{"type", "Image"}, {"sprite", "Badge"}, {"preserveAspect", true}}}}}));
    Box b = LitBox(Draw());
    // 200 × 200 units in the middle of the strip: 100 × 100 pixels centred on (270, 480).
    EXPECT_NEAR(b.x1 - b.x0, b.y1 - b.y0, 2) << "square";
    EXPECT_NEAR(b.x1 - b.x0, 98, 3);
    EXPECT_NEAR((b.x0 + b.x1) / 2, 270, 2);
    Get<engine::ui::Image>("Canvas/Icon").preserveAspect = false;
    Box stretched = LitBox(Draw());
    EXPECT_GT(stretched.x1 - stretched.x0, 3 * (stretched.y1 - stretched.y0)) << "without it, the strip's shape";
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

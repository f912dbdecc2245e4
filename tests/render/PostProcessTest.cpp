// Colour grading and depth of field on rendered frames.
#include <gtest/gtest.h>

#include "tests/render/RenderFixture.h"

namespace engine::test {
namespace {

class PostProcess : public RenderTest {
protected:
    static constexpr float kWidth = 2.5f;  // metres: the view is about 3.1 m wide there

    // Unlit boxes of known colours side by side, filling the middle of the view.
    std::vector<DrawItem> Swatches(const std::vector<Color>& colours) {
        std::vector<DrawItem> items;
        float w = kWidth / static_cast<float>(colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            DrawItem it;
            it.mesh = renderer()->Primitive(PrimitiveShape::Box);
            it.model = Mat4::TRS({-kWidth / 2 + w * (static_cast<float>(i) + 0.5f), 0.5f, 0}, {}, {w, 4, 0.2f});
            it.color = colours[i];
            it.material.shading = Shading::Unlit;
            items.push_back(it);
        }
        return items;
    }
    // Pixel column at the middle of swatch i of n.
    static int SwatchX(const Image& img, std::size_t i, std::size_t n) {
        CameraView cam = FrontCamera();
        CanvasMapping m = CanvasMapping::ForDrawable(static_cast<float>(img.width), static_cast<float>(img.height));
        float w = kWidth / static_cast<float>(n);
        Vec3 s = WorldToScreen(cam, m, {-kWidth / 2 + w * (static_cast<float>(i) + 0.5f), 0.5f, -0.1f});
        return static_cast<int>(m.ToDrawable({s.x, s.y}).x);
    }
};

TEST_F(PostProcess, SaturationMinusOneIsGreyAndZeroLeavesColoursUnchanged) {
    const std::vector<Color> colours = {{1, 0, 0}, {0, 1, 0}, {0, 0.5f, 1}, {0.9f, 0.6f, 0.1f}, {0.3f, 0.3f, 0.3f}};
    std::vector<DrawItem> items = Swatches(colours);
    FrameDesc f = PlainFrame(items);

    f.post.saturation = 0;
    Image normal = RenderImage(f);
    f.post.saturation = -1;
    Image grey = RenderImage(f);

    for (std::size_t i = 0; i < colours.size(); ++i) {
        int x = SwatchX(normal, i, colours.size());
        SCOPED_TRACE(testing::Message() << "swatch " << i);
        Rgba8 p = normal.At(x, 192);
        EXPECT_NEAR(p.r, SrgbByte(colours[i].r), 1);
        EXPECT_NEAR(p.g, SrgbByte(colours[i].g), 1);
        EXPECT_NEAR(p.b, SrgbByte(colours[i].b), 1);
        Rgba8 g = grey.At(x, 192);
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
        float lum = 0.2126f * colours[i].r + 0.7152f * colours[i].g + 0.0722f * colours[i].b;
        EXPECT_NEAR(g.r, SrgbByte(lum), 1) << "grey keeps the brightness";
    }
    // The sky is graded too: the whole picture goes grey.
    Rgba8 sky = grey.At(2, 2);
    EXPECT_EQ(sky.r, sky.g);
    EXPECT_EQ(sky.g, sky.b);
}

TEST_F(PostProcess, DepthOfFieldBlursAFarCheckerboardAndKeepsTheFocusSharp) {
    // A far wall of 1 m black and white squares, and a near one of the same pattern at the
    // focus distance, each filling its own half of the view.
    std::vector<DrawItem> items;
    auto board = [&](float z, float x0, float size, int n, float y0) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                DrawItem it;
                it.mesh = renderer()->Primitive(PrimitiveShape::Box);
                it.model = Mat4::TRS({x0 + size * (static_cast<float>(i) + 0.5f), y0 + size * (static_cast<float>(j) + 0.5f), z},
                                     {}, {size, size, 0.05f});
                it.color = (i + j) % 2 ? Color{1, 1, 1} : Color{0, 0, 0};
                it.material.shading = Shading::Unlit;
                items.push_back(it);
            }
    };
    board(40, 0, 1.0f, 14, -4);       // far, right half of the view
    board(2, -1.6f, 0.1f, 16, 0.9f);  // near, left half
    FrameDesc f = PlainFrame(items);
    f.camera.rotation = {};
    f.camera.position = {0, 1.7f, -2};  // the near board is 4 m away
    f.post.antialias = false;

    Image sharp = RenderImage(f);
    // A long lens wide open: the far board is far past the largest blur (80 canvas units,
    // 16 pixels here).
    f.post.depthOfField = {true, 4.0f, 2.0f, 135, 80};
    Image blurred = RenderImage(f);

    // Right-hand region: the far board. Left: the near board at the focus distance.
    LumaStats farSharp = Luma(sharp, 140, 130, 200, 230), farBlur = Luma(blurred, 140, 130, 200, 230);
    LumaStats nearSharp = Luma(sharp, 40, 160, 90, 220), nearBlur = Luma(blurred, 40, 160, 90, 220);
    ASSERT_GT(farSharp.stddev, 60) << "the far board must be visible and contrasted";
    ASSERT_GT(nearSharp.stddev, 60) << "the near board must be visible and contrasted";
    EXPECT_LT(farBlur.stddev, farSharp.stddev * 0.5) << "far board blurred";
    // Blurring mixes light, not bytes: half black, half white averages to 0.5 linear.
    EXPECT_NEAR(farBlur.mean, SrgbByte(0.5f), 12) << "blur keeps the average light";
    EXPECT_GT(nearBlur.stddev, nearSharp.stddev * 0.9) << "in focus stays sharp";
    EXPECT_EQ(renderer()->Stats().postDrawCalls, 5);
}

}  // namespace
}  // namespace engine::test

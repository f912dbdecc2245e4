// A known scene rendered offscreen: colours where the lighting model says they must be.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/RenderFixture.h"

namespace engine::test {
namespace {

class SceneRender : public RenderTest {};

TEST_F(SceneRender, RedBoxOnGreyFloorHasExpectedColoursAtCentreAndCorners) {
    Renderer& r = *renderer();
    std::vector<DrawItem> items(2);
    items[0].mesh = r.Primitive(PrimitiveShape::Plane);
    items[0].model = Mat4::TRS({0, 0, 0}, {}, {40, 1, 40});
    items[0].color = {0.5f, 0.5f, 0.5f};
    items[1].mesh = r.Primitive(PrimitiveShape::Box);
    items[1].model = Mat4::TRS({0, 0.75f, 0}, {}, {1.5f, 1.5f, 1.5f});
    items[1].color = {1, 0, 0};
    FrameDesc f = PlainFrame(items);
    f.sun.shadows = true;
    f.sun.color = {1, 1, 1};
    f.sun.intensity = 1;
    f.ambient = {0.4f, 0.4f, 0.4f};

    Image img = RenderImage(f);
    ASSERT_EQ(img.width, 216);
    ASSERT_EQ(img.height, 384);

    // The box's front face (normal -Z) gets the sideways ambient (factor 0.8) and the sun,
    // which travels +Z and so lights it at dot(-Z, toSun).
    const float sunLength = Vec3{0.35f, -1.0f, 0.45f}.length();
    Rgba8 centre = img.At(108, 192);
    EXPECT_NEAR(centre.r, SrgbByte(0.4f * 0.8f + 0.45f / sunLength), 3);
    EXPECT_LE(centre.g, 2);
    EXPECT_LE(centre.b, 2);

    // The floor faces up: full ambient plus the sun at its elevation.
    float ndl = 1.0f / sunLength;
    int floor = SrgbByte(0.5f * (0.4f + ndl));
    for (int x : {2, 213}) {
        Rgba8 p = img.At(x, 381);
        EXPECT_NEAR(p.r, floor, 3) << "bottom corner x=" << x;
        EXPECT_NEAR(p.g, floor, 3) << "bottom corner x=" << x;
        EXPECT_NEAR(p.b, floor, 3) << "bottom corner x=" << x;
    }
    // Above the horizon: the sky colour untouched.
    for (int x : {2, 213}) {
        Rgba8 p = img.At(x, 2);
        EXPECT_NEAR(p.r, SrgbByte(0.2f), 1) << "top corner x=" << x;
        EXPECT_NEAR(p.g, SrgbByte(0.4f), 1) << "top corner x=" << x;
        EXPECT_NEAR(p.b, SrgbByte(0.8f), 1) << "top corner x=" << x;
    }
    EXPECT_GE(r.Stats().shadowDrawCalls, 1);
}

}  // namespace
}  // namespace engine::test

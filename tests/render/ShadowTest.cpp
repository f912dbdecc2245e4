// Sun shadows land where the light says, and follow a caster that moves between frames.
#include <gtest/gtest.h>

#include "tests/render/RenderFixture.h"

namespace engine::test {
namespace {

class Shadows : public RenderTest {
protected:
    // A floor and a 1 × 2 × 1 m post at `postX`, lit by a sun travelling +X and down at 45°:
    // the post's shadow covers the floor from 0.5 to 2.5 m on its +X side.
    FrameDesc Scene(float postX, std::vector<DrawItem>& items) {
        Renderer& r = *renderer();
        items.assign(2, {});
        items[0].mesh = r.Primitive(PrimitiveShape::Plane);
        items[0].model = Mat4::TRS({0, 0, 0}, {}, {40, 1, 40});
        items[0].color = {0.6f, 0.6f, 0.6f};
        items[1].mesh = r.Primitive(PrimitiveShape::Box);
        items[1].model = Mat4::TRS({postX, 1, 0}, {}, {1, 2, 1});
        items[1].color = {0.2f, 0.2f, 0.9f};
        FrameDesc f = PlainFrame(items);
        f.camera.position = {0, 14, -9};
        f.camera.rotation = Quat::Euler({55, 0, 0});
        f.sun.shadows = true;
        f.sun.shadowStrength = 0.75f;
        f.sun.direction = {1, -1, 0};
        f.sun.color = {1, 1, 1};
        f.post.antialias = false;
        return f;
    }
    // Grey level of the floor at a world point on it.
    int FloorAt(const Image& img, const FrameDesc& f, Vec3 p) {
        CanvasMapping m = CanvasMapping::ForDrawable(static_cast<float>(img.width), static_cast<float>(img.height));
        Vec3 s = WorldToScreen(f.camera, m, p);
        Vec2 px = m.ToDrawable({s.x, s.y});
        return img.At(static_cast<int>(px.x), img.height - 1 - static_cast<int>(px.y)).g;
    }
};

TEST_F(Shadows, FallOnTheFloorBesideTheCasterAndMoveWithIt) {
    // The same renderer draws the post at one place, then at others: the shadow of the last
    // frame's post must never stay behind.
    std::vector<DrawItem> items;
    const float places[] = {-2.0f, 0.5f, 0.5f, -2.0f};
    float last = 99;
    for (float x : places) {
        SCOPED_TRACE(testing::Message() << "post at x=" << x << ", before at x=" << last);
        FrameDesc f = Scene(x, items);
        Image img = RenderImage(f);
        int lit = FloorAt(img, f, {x - 1.0f, 0, -0.2f});
        int shade = FloorAt(img, f, {x + 1.5f, 0, -0.2f});
        // Sunlit floor at 45°: ambient plus 0.71 of the sun; in shadow a quarter of the sun.
        EXPECT_GT(lit - shade, 40) << "no shadow beside the post";
        EXPECT_NEAR(FloorAt(img, f, {x + 3.0f, 0, -0.2f}), lit, 3) << "shadow too long";
        if (last != 99 && last != x) {
            EXPECT_NEAR(FloorAt(img, f, {last + 1.5f, 0, -0.2f}), lit, 3) << "the old shadow stayed";
        }
        last = x;
    }
}

}  // namespace
}  // namespace engine::test

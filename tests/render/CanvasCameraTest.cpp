// Canvas mapping and the camera's world/screen projections (no GL needed).
#include <gtest/gtest.h>

#include "engine/render/CameraView.h"

namespace engine {
namespace {

// `scale` is drawable pixels per canvas unit, and `offset` is the width of the left bar and the
// height of the bottom bar in pixels.
struct DrawableCase {
    float w, h;
    float scale;
    Vec2 offset;
};

// The scale is the smaller of width / 1080 and height / 1920, and the space left over is halved
// between two bars. For 1920x1080 that is 1080 / 1920 = 0.5625; the canvas is then 607.5 pixels
// wide, leaving (1920 - 607.5) / 2 = 656.25 on either side.
TEST(CanvasMapping, FitsTheReferenceCanvasCentredInAnyDrawable) {
    const DrawableCase cases[] = {
        {1080, 1920, 1, {0, 0}},
        {540, 960, 0.5f, {0, 0}},
        {1920, 1080, 0.5625f, {656.25f, 0}},   // landscape: bars left and right
        {1080, 2400, 1, {0, 240}},             // taller phone: bars top and bottom
        {1000, 1000, 1000.0f / 1920, {(1000 - 1080 * 1000.0f / 1920) / 2, 0}},
    };
    for (const auto& c : cases) {
        CanvasMapping m = CanvasMapping::ForDrawable(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_NEAR(m.scale, c.scale, 1e-5f);
        EXPECT_NEAR(m.offset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(m.offset.y, c.offset.y, 1e-3f);
        // The far corner of the canvas must still lie within the drawable; the small slack allows
        // for float rounding.
        Vec2 topRight = m.ToDrawable({kCanvasWidth, kCanvasHeight});
        EXPECT_LE(topRight.x, c.w + 1e-3f);
        EXPECT_LE(topRight.y, c.h + 1e-3f);
        Vec2 back = m.ToCanvas(m.ToDrawable({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-3f);
        EXPECT_NEAR(back.y, 456, 1e-3f);
    }
}

// Window y grows downwards and canvas y upwards, so the window's origin maps to y = 1920. The
// window size is passed in because the mapping knows only pixels: 270 of 540 points is pixel 540
// of 1080.
TEST(CanvasMapping, WindowPointsAreTopLeftAndScaledToTheDrawable) {
    // A high-DPI window: 540×960 points, 1080×1920 pixels.
    CanvasMapping m = CanvasMapping::ForDrawable(1080, 1920);
    Vec2 topLeft = m.WindowToCanvas({0, 0}, 540, 960);
    EXPECT_NEAR(topLeft.x, 0, 1e-3f);
    EXPECT_NEAR(topLeft.y, 1920, 1e-3f);
    Vec2 centre = m.WindowToCanvas({270, 480}, 540, 960);
    EXPECT_NEAR(centre.x, 540, 1e-3f);
    EXPECT_NEAR(centre.y, 960, 1e-3f);
}

// The clip range of 0.1 to 500 contains the depths used by these tests, apart from the point
// placed behind the camera on purpose.
CameraView MakeCamera(Vec3 pos, Vec3 euler, float fov) {
    CameraView c;
    c.position = pos;
    c.rotation = Quat::Euler(euler);
    c.fieldOfView = fov;
    c.nearClip = 0.1f;
    c.farClip = 500;
    return c;
}

TEST(CameraProjection, WorldToScreenAndBackRoundTrips) {
    const CameraView cameras[] = {
        MakeCamera({0, 0, 0}, {0, 0, 0}, 60),
        MakeCamera({0, 17, -13}, {50, 0, 0}, 45),
        MakeCamera({3, 2, 8}, {-10, 135, 5}, 90),
    };
    const Vec2 drawables[] = {{1080, 1920}, {1920, 1080}, {333, 777}};
    // Offsets are in the camera's own axes, with +Z forward. {0.5, 0.25, 0.2} lies far outside the
    // view to the side, so the projections must not clamp to the canvas.
    const Vec3 offsets[] = {{0, 0, 5}, {1, -2, 10}, {-4, 3, 30}, {0.5f, 0.25f, 0.2f}, {-30, 12, 200}};
    for (const CameraView& cam : cameras)
        for (Vec2 d : drawables)
            for (Vec3 local : offsets) {
                CanvasMapping m = CanvasMapping::ForDrawable(d.x, d.y);
                Vec3 world = cam.position + cam.rotation * local;  // in front of the camera
                Vec3 screen = WorldToScreen(cam, m, world);
                SCOPED_TRACE(testing::Message() << "drawable " << d.x << "x" << d.y << " point "
                                                << local.x << "," << local.y << "," << local.z);
                // Screen z is the depth along the camera's forward axis, not the distance to the
                // point. ScreenToWorld needs it to undo the projection. The tolerance is relative,
                // as float error grows with depth.
                EXPECT_NEAR(screen.z, local.z, 1e-3f * local.z);
                Vec3 back = ScreenToWorld(cam, m, screen);
                EXPECT_NEAR(Distance(back, world), 0, 1e-4f * (1 + local.length()));
            }
}

TEST(CameraProjection, KnownPointsLandWhereTheCanvasSaysTheyShould) {
    CameraView cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
    // Half the height of the view per unit of depth, from half the 60 degree field of view. At
    // depth 10 the top edge is therefore at y = 10 * t, about 5.77.
    float t = std::tan(30 * kDegToRad);
    CanvasMapping portrait = CanvasMapping::ForDrawable(1080, 1920);
    Vec3 ahead = WorldToScreen(cam, portrait, {0, 0, 10});
    EXPECT_NEAR(ahead.x, 540, 1e-2f);
    EXPECT_NEAR(ahead.y, 960, 1e-2f);
    // The top edge of the view is the top of the canvas whenever the drawable is at least
    // as wide as 9:16; +X is on the right.
    for (Vec2 d : {Vec2{1080, 1920}, Vec2{1920, 1080}}) {
        CanvasMapping m = CanvasMapping::ForDrawable(d.x, d.y);
        Vec3 top = WorldToScreen(cam, m, {0, 10 * t, 10});
        // Results are in canvas units, not pixels: the top is the canvas height even in the
        // drawable that is 1080 pixels high.
        EXPECT_NEAR(top.y, kCanvasHeight, 1e-2f);
        EXPECT_GT(WorldToScreen(cam, m, {1, 0, 10}).x, 540);
    }
    // The sign of z is what tells such a point from one in front.
    EXPECT_LT(WorldToScreen(cam, portrait, {0, 0, -5}).z, 0) << "behind the camera";
}

TEST(CameraProjection, ScreenPointRayPassesThroughTheProjectedPoint) {
    CameraView cam = MakeCamera({0, 17, -13}, {50, 0, 0}, 45);
    CanvasMapping m = CanvasMapping::ForDrawable(1080, 1920);
    Vec3 target{2, 0, 4};
    Vec3 s = WorldToScreen(cam, m, target);
    Ray ray = ScreenPointToRay(cam, m, {s.x, s.y});
    Vec3 toTarget = target - ray.origin;
    // The point of the ray's line nearest the target. The dot product is a distance along the ray
    // only for a unit direction, which the last check confirms. The ray may start anywhere on that
    // line without changing the result.
    Vec3 closest = ray.origin + ray.direction * Dot(toTarget, ray.direction);
    EXPECT_NEAR(Distance(closest, target), 0, 1e-3f);
    EXPECT_NEAR(ray.direction.length(), 1, 1e-5f);
}

}  // namespace
}  // namespace engine

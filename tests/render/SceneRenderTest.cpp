// A known scene rendered offscreen: colours where the lighting model says they must be.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ParticleEmitter.h"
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
    // Centred at 0.75 with sides of 1.5, the box stands exactly on the floor, with its front face
    // at z = -0.75.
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
    // The middle of the picture. The view ray drops 5.25 × tan 10° ≈ 0.93 m on its way to the
    // front face and meets it at a height of about 0.57 m, well inside the box.
    Rgba8 centre = img.At(108, 192);
    // sunLength is about 1.151, so the face gets 0.32 + 0.391 = 0.711 linear, a byte of about 219.
    // PlainFrame() leaves the sun direction at its default, so this holds only while the vector
    // above equals that default.
    EXPECT_NEAR(centre.r, SrgbByte(0.4f * 0.8f + 0.45f / sunLength), 3);
    EXPECT_LE(centre.g, 2);
    EXPECT_LE(centre.b, 2);

    // The floor faces up: full ambient plus the sun at its elevation.
    float ndl = 1.0f / sunLength;
    // The sun adds 1 / 1.151 ≈ 0.869, so the grey floor reflects 0.5 × 1.269 ≈ 0.63 linear.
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
    // The sampled points all lie in full sun, so their colours would be right without a shadow
    // pass. The counter shows that one ran.
    EXPECT_GE(r.Stats().shadowDrawCalls, 1);
}

TEST_F(SceneRender, ItemsOfOneMeshAndMaterialDrawInOneInstancedCall) {
    Renderer& r = *renderer();
    std::vector<DrawItem> items;
    for (int i = 0; i < 3000; ++i) {
        DrawItem b;
        b.mesh = r.Primitive(PrimitiveShape::Box);
        // A grid of 60 columns and 50 rows with 0.06 m spacing, from about -1.8 to 1.74 across and
        // -1 to 1.94 up. It has to fit in the view, since a culled box would lower itemsDrawn.
        b.model = Mat4::TRS({-1.8f + 0.06f * static_cast<float>(i % 60), -1.0f + 0.06f * static_cast<float>(i / 60), 3},
                            {}, {0.05f, 0.05f, 0.05f});
        // Neighbours differ in colour, so the single call expected for the boxes also proves that
        // colour doesn't split a batch.
        b.color = i % 2 ? Color{0.8f, 0.3f, 0.2f} : Color{0.7f, 0.25f, 0.2f};
        items.push_back(b);
    }
    DrawItem sphere;
    sphere.mesh = r.Primitive(PrimitiveShape::Sphere);
    sphere.model = Mat4::Translation({0, 1, 0});
    items.push_back(sphere);
    DrawItem glow = sphere;
    // Same mesh and place as the lit sphere, but another shading: this must cost one more scene
    // call and no more shadow calls.
    glow.material.shading = Shading::Unlit;
    items.push_back(glow);
    FrameDesc f = PlainFrame(items);
    f.sun.shadows = true;
    // Only the counters matter here, so the frame is rendered without reading it back.
    r.Render(f, {216, 384});
    const RenderStats& st = r.Stats();
    EXPECT_EQ(st.itemsDrawn, 3002);
    EXPECT_EQ(st.sceneDrawCalls, 3) << "boxes, lit sphere, unlit sphere";
    // One call covers the boxes and one covers both spheres, whose shading makes no difference to
    // the shadow.
    EXPECT_EQ(st.shadowDrawCalls, 2) << "casters batch by mesh alone";
    EXPECT_EQ(st.drawCalls, st.sceneDrawCalls + st.shadowDrawCalls + st.postDrawCalls);
}

TEST_F(SceneRender, ItemsOutsideTheViewAreCulledAndDestroyedMeshesSkipped) {
    Renderer& r = *renderer();
    MeshId temp = r.CreateMesh(MakeBox());
    ASSERT_TRUE(temp.Valid());
    std::vector<DrawItem> items(3);
    items[0].mesh = r.Primitive(PrimitiveShape::Box);
    items[1].mesh = r.Primitive(PrimitiveShape::Box);
    items[1].model = Mat4::Translation({0, 0, -50});  // behind the camera
    items[2].mesh = temp;
    // items[2] still holds this id when the frame is drawn, which is the case under test.
    r.DestroyMesh(temp);
    MeshId reused = r.CreateMesh(MakeBox());  // may take the freed slot
    // Even if the new mesh sits in the same slot, the old id must stay dead; otherwise items[2]
    // would draw a mesh it never asked for.
    EXPECT_FALSE(r.MeshAlive(temp));
    EXPECT_TRUE(r.MeshAlive(reused));
    r.Render(PlainFrame(items), {64, 64});
    EXPECT_EQ(r.Stats().itemsSubmitted, 3);
    // Only items[0] is drawn. The dead mesh counts as skipped, while the culled box counts as
    // neither, so drawn and skipped need not add up to submitted.
    EXPECT_EQ(r.Stats().itemsDrawn, 1);
    EXPECT_EQ(r.Stats().itemsSkipped, 1);
    // The renderer outlives this test, so its mesh has to be released by hand.
    r.DestroyMesh(reused);
}

TEST_F(SceneRender, MalformedMeshesAreRefusedWithAReason) {
    Renderer& r = *renderer();
    struct Case { MeshData mesh; const char* says; };
    MeshData badIndex = MakeBox();
    badIndex.indices.back() = 999;
    MeshData noNormals = MakeBox();
    noNormals.normals.pop_back();
    MeshData partial = MakeBox();
    // Dropping one index leaves the last triangle with two corners. The empty mesh is expected to
    // fail with the same message.
    partial.indices.pop_back();
    const Case cases[] = {{MeshData{}, "whole triangles"}, {partial, "whole triangles"},
                          {badIndex, "index 999"}, {noNormals, "one normal per position"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(r.CreateMesh(c.mesh, &error).Valid());
        // Matching a fragment ties each refusal to its own cause while leaving the rest of the
        // wording free to change.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(SceneRender, DrawnPositionsMatchWorldToScreen) {
    Renderer& r = *renderer();
    const Vec3 points[] = {{0, 1, 0}, {-1.2f, 0.3f, 2}, {1.5f, 2.5f, 6}};
    // A portrait and a landscape size, so the mapping is checked for both shapes of drawable.
    const PixelSize sizes[] = {{216, 384}, {300, 200}};
    for (PixelSize size : sizes)
        for (Vec3 p : points) {
            std::vector<DrawItem> items(1);
            items[0].mesh = r.Primitive(PrimitiveShape::Sphere);
            items[0].model = Mat4::TRS(p, {}, {0.3f, 0.3f, 0.3f});
            items[0].color = {1, 1, 1};
            items[0].material.shading = Shading::Unlit;
            FrameDesc f = PlainFrame(items);
            // Without smoothing, the sphere's pixels stay pure white up to the edge, and the exact
            // comparison with 255 below finds them.
            f.post.antialias = false;
            Image img = RenderImage(f, size);
            double sx = 0, sy = 0;
            int n = 0;
            // Averages the centres of the white pixels, hence the + 0.5, to find the middle of the
            // drawn sphere. The sky's red and green are far below 255, so it adds nothing to the
            // sums.
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    if (img.At(x, y).r == 255 && img.At(x, y).g == 255) { sx += x + 0.5; sy += y + 0.5; ++n; }
            // Stops the test before the divisions by n if the sphere wasn't drawn.
            ASSERT_GT(n, 0);
            CanvasMapping m = CanvasMapping::ForDrawable(static_cast<float>(size.width), static_cast<float>(size.height));
            Vec3 s = WorldToScreen(f.camera, m, p);
            Vec2 px = m.ToDrawable({s.x, s.y});
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << p.x << "," << p.y << "," << p.z);
            // Rows in the image count from the top, drawable pixels from the bottom.
            EXPECT_NEAR(sx / n, px.x, 1.0);
            EXPECT_NEAR(img.height - sy / n, px.y, 1.0);
        }
}

TEST_F(SceneRender, OutlineRingsTheSilhouetteOfHighlightedItemsOnly) {
    Renderer& r = *renderer();
    std::vector<DrawItem> items(2);
    for (auto& it : items) {
        it.mesh = r.Primitive(PrimitiveShape::Box);
        it.color = {0, 0, 1};
        it.material.shading = Shading::Unlit;
    }
    items[0].model = Mat4::TRS({-1, 1.2f, 0}, {}, {1, 1, 1});
    items[1].model = Mat4::TRS({1, 1.2f, 0}, {}, {1, 1, 1});
    items[0].outline = {{0, 1, 0}, 20};  // 20 canvas units = 4 pixels at 216 wide
    FrameDesc f = PlainFrame(items);
    f.post.antialias = false;
    Image img = RenderImage(f);
    CanvasMapping m = CanvasMapping::ForDrawable(216, 384);
    // Gives the image column and row of a world point. Drawable y counts from the bottom and image
    // rows from the top, so y = 0 becomes row height - 1.
    auto column = [&](Vec3 p) {
        Vec3 s = WorldToScreen(f.camera, m, p);
        Vec2 d = m.ToDrawable({s.x, s.y});
        return std::pair<int, int>{static_cast<int>(d.x), img.height - 1 - static_cast<int>(d.y)};
    };
    auto isGreen = [](Rgba8 p) { return p.g > 200 && p.r < 30 && p.b < 30; };
    // The middle of the front face: the box is centred at z = 0 with sides of 1, so that face lies
    // at z = -0.5.
    auto [lx, ly] = column({-1, 1.2f, -0.5f});
    EXPECT_FALSE(isGreen(img.At(lx, ly))) << "the highlighted box itself keeps its colour";
    // The camera sits between the boxes, so their inner silhouettes are the far edges of
    // their inner side faces.
    auto [ex, ey] = column({-0.5f, 1.2f, 0.5f});
    bool ring = false;
    // Six pixels cover the 4-pixel line and leave room for the edge position being cut to a whole
    // pixel.
    for (int dx = 0; dx <= 5; ++dx) ring = ring || isGreen(img.At(ex + dx, ey));
    EXPECT_TRUE(ring) << "a green line just outside the highlighted box";
    auto [rx, ry] = column({0.5f, 1.2f, 0.5f});
    // The mirrored search, going left from the inner edge of the second box, where its own ring
    // would be if it had one.
    for (int dx = 0; dx <= 5; ++dx) EXPECT_FALSE(isGreen(img.At(rx - dx, ry)));
    EXPECT_EQ(r.Stats().outlineDrawCalls, 1);
}

TEST_F(SceneRender, TranslucentItemsBlendOverWhatIsBehind) {
    Renderer& r = *renderer();
    const CameraView cam = FrontCamera();
    std::vector<DrawItem> items(2);
    items[0].mesh = r.Primitive(PrimitiveShape::Box);
    // Placed on the view axis and turned with the camera, the panel faces it squarely and covers
    // the centre pixel.
    items[0].model = Mat4::TRS(cam.position + cam.Forward() * 8, cam.rotation, {3, 3, 0.1f});
    items[0].color = {1, 0, 0};
    items[0].material.shading = Shading::Unlit;
    // The copy keeps the mesh and the unlit shading. The second panel differs in being nearer, 6 m
    // instead of 8, smaller and half transparent.
    items[1] = items[0];
    items[1].model = Mat4::TRS(cam.position + cam.Forward() * 6, cam.rotation, {1, 1, 0.1f});
    items[1].color = {0, 0, 1, 0.5f};
    Image img = RenderImage(PlainFrame(items));
    Rgba8 c = img.At(108, 192);
    // Half blue over red leaves 0.5 linear in both channels, a byte of 188. Blending the encoded
    // bytes instead would give about 128 and fail.
    EXPECT_NEAR(c.r, SrgbByte(0.5f), 2);
    EXPECT_NEAR(c.b, SrgbByte(0.5f), 2);
}

TEST_F(SceneRender, ParticlesDrawAsInstancedQuadsInFrontOfTheCamera) {
    Renderer& r = *renderer();
    EmitterSettings s;
    s.bursts = {{0, 40}};
    s.speed = {0, 0};
    s.shape.radius = 0.3f;
    // Squares of 0.5 m scattered within 0.3 m of the view axis overlap heavily, so the centre
    // pixel is sure to be covered.
    s.size = {0.5f, 0.5f};
    s.startColor = {1, 1, 0, 1};
    s.sprite = ParticleSprite::Square;
    ParticleEmitter sparks(s);
    const CameraView cam = FrontCamera();
    sparks.SetTransform(cam.position + cam.Forward() * 6);
    sparks.Play();
    // A zero step is enough to fire the burst, and it leaves the particles at their spawn points.
    sparks.Update(0);
    EmitterSettings glowSettings = s;
    glowSettings.blend = ParticleBlend::Additive;
    ParticleEmitter glow(glowSettings);
    glow.SetTransform(cam.position + cam.rotation * Vec3{20, 0, 6});  // out of view, still drawn
    glow.Play();
    glow.Update(0);
    std::vector<DrawItem> none;
    FrameDesc f = PlainFrame(none);
    // The frame gets pointers to the emitters, so both must stay alive until RenderImage()
    // returns.
    const ParticleEmitter* list[] = {&sparks, &glow};
    f.particles = list;
    Image img = RenderImage(f);
    Rgba8 c = img.At(108, 192);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 255);
    EXPECT_LE(c.b, 2);
    // Both bursts of 40 count, which shows that the emitter outside the view was not culled.
    EXPECT_EQ(r.Stats().particles, 80);
    // One instanced call for each of the two emitters, which differ in blending.
    EXPECT_EQ(r.Stats().particleDrawCalls, 2);
}

}  // namespace
}  // namespace engine::test

// Scenes drawn through their components: what the scene file says is what the pixels show.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostVolume.h"
#include "tests/render/SceneFixture.h"

namespace engine::test {
namespace {

using nlohmann::json;

// Loads small JSON scenes, draws them and compares pixels with colours worked out from the same
// numbers. A test writes its material, look or animator files, calls Load, sometimes Step, then
// Draw, and may change a live component through Get and draw again. To find a world point in the
// picture, WorldToScreenPoint gives canvas units, Mapping turns them into drawable pixels, and y
// is flipped because image rows count from the top. REQUIRE_GL is a macro because GTEST_SKIP
// returns from the function it is written in. Tests with something to check without a context look
// at glError themselves.
#define REQUIRE_GL() \
    if (!glError().empty()) GTEST_SKIP() << "no GL context: " << glError()

json Box(const std::string& name, Vec3 at, Vec3 size, json renderer) {
    // The renderer came in by value, so adding keys leaves the caller's JSON alone. Any type or
    // mesh already in it is overwritten.
    renderer["type"] = "MeshRenderer";
    renderer["mesh"] = "box";
    // The braces round renderer make components an array of one, which lets the outline test
    // append a second component.
    return {{"name", name}, {"position", {at.x, at.y, at.z}}, {"scale", {size.x, size.y, size.z}}, {"components", {renderer}}};
}

class ComponentRender : public SceneTest {};

TEST_F(ComponentRender, RedBoxOnGreyFloorHasExpectedColoursAtCentreAndCorners) {
    REQUIRE_GL();
    Write("looks/materials.json", R"({"Grey": {"color": [0.5, 0.5, 0.5]}, "Green": {"color": [0, 1, 0]}})");
    const Vec3 sunEuler{60, 30, 0};
    Load(json::array({
        FrontCamera(),
        {{"name", "Sun"}, {"rotation", {sunEuler.x, sunEuler.y, sunEuler.z}},
         {"components", {{{"type", "Light"}, {"color", {1, 1, 1, 1}}, {"intensity", 1}, {"ambientColor", {0.4, 0.4, 0.4, 1}}}}}},
        {{"name", "Floor"}, {"scale", {40, 1, 40}}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "plane"}, {"material", "Grey"}}}}},
        Box("Box", {0, 0.75f, 0}, {1.5f, 1.5f, 1.5f}, {{"color", {1, 0, 0, 1}}}),
        // In front of the red box but switched off: never drawn.
        Box("Hidden", {0, 0.75f, -2}, {1, 1, 1}, {{"color", {0, 0, 1, 1}}, {"enabled", false}}),
    }));
    Step();
    Image img = Draw();
    // The samples below are placed by kWidth and kHeight, so a picture of another size ends the
    // test here.
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);

    // The light shines along its forward axis, so the direction towards the sun is the opposite
    // one.
    const Vec3 toSun = -(Quat::Euler(sunEuler) * Vec3::forward());
    // The box's front face (normal -Z): sideways ambient (0.8 of it) plus the sun.
    Rgba8 centre = img.At(kWidth / 2, kHeight / 2);
    // Worked in linear light and then converted to a byte: ambient gives 0.4 * 0.8 = 0.32, the sun
    // gives cos 60° * cos 30° = 0.433, together 0.753. The max keeps a face turned away from the
    // sun at ambient instead of going darker.
    EXPECT_NEAR(centre.r, SrgbByte(0.4f * 0.8f + std::max(0.0f, Dot(Vec3{0, 0, -1}, toSun))), 3);
    EXPECT_LE(centre.g, 2);
    EXPECT_LE(centre.b, 2);
    // The floor faces up: full ambient plus the sun at its elevation, at both bottom corners.
    int floor = SrgbByte(0.5f * (0.4f + toSun.y));
    // Two pixels in from either side, so the outermost columns are not sampled.
    for (int x : {2, kWidth - 3}) {
        Rgba8 p = img.At(x, kHeight - 3);
        EXPECT_NEAR(p.r, floor, 3) << "bottom corner x=" << x;
        EXPECT_NEAR(p.g, floor, 3) << "bottom corner x=" << x;
        EXPECT_NEAR(p.b, floor, 3) << "bottom corner x=" << x;
    }
    // Above the horizon: the camera's background colour.
    for (int x : {2, kWidth - 3}) {
        Rgba8 p = img.At(x, 2);
        EXPECT_NEAR(p.r, SrgbByte(0.2f), 1);
        EXPECT_NEAR(p.g, SrgbByte(0.4f), 1);
        EXPECT_NEAR(p.b, SrgbByte(0.8f), 1);
    }
    EXPECT_GE(world->Get<RenderSubsystem>()->Stats()->shadowDrawCalls, 1) << "the light casts shadows";

    // Game code swaps the material at run time: the box turns green (its own colour is red,
    // the material's green; they multiply, so set the renderer's colour to white as well).
    auto& box = Get<MeshRenderer>("Box");
    // Both changes have to show at the next Draw, with no Load or Step in between.
    box.material.name = "Green";
    box.color = {1, 1, 1, 1};
    Rgba8 swapped = Draw().At(kWidth / 2, kHeight / 2);
    EXPECT_LE(swapped.r, 2);
    EXPECT_GT(swapped.g, 150);
    // Switching the renderer off shows the floor and the sky behind it.
    box.SetEnabled(false);
    Rgba8 gone = Draw().At(kWidth / 2, kHeight / 2);
    // Equal red and green means the grey floor is at the centre. The sky would fail, with 0.2 red
    // against 0.4 green.
    EXPECT_EQ(gone.r, gone.g);
}

TEST_F(ComponentRender, WorldToScreenThroughTheCameraRoundTripsAndMatchesThePicture) {
    Load(json::array({FrontCamera()}));
    Camera& cam = Get<Camera>("Camera");
    // Headless with a display open at 216×384, or without one at 1080×1920: the canvas is
    // 1080×1920 either way, and the view's axis lands at its centre.
    Vec3 ahead = cam.transform().position() + cam.transform().forward() * 10;
    // Called by method name with Value arguments, so the binding is tested along with the
    // projection. The z that comes back is the distance along the view, 10 for this point.
    Vec3 s = Value(Call(cam, "WorldToScreenPoint", {Value::Vector3(ahead)})).v;
    EXPECT_NEAR(s.x, 540, 0.05);
    EXPECT_NEAR(s.y, 960, 0.05);
    EXPECT_NEAR(s.z, 10, 1e-3);
    // Points off the axis and at different depths, so an error in x, y or the use of depth cannot
    // cancel out. The whole screen vector goes back in, because z is needed to recover the world
    // point.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-2.5f, 3, 8}, Vec3{4, -1, 30}, Vec3{0.3f, 1.4f, -5}}) {
        Vec3 screen = cam.WorldToScreenPoint(p);
        Vec3 back = Value(Call(cam, "ScreenToWorldPoint", {Value::Vector3(screen)})).v;
        EXPECT_NEAR(back.x, p.x, 1e-3) << "x of " << p.x << "," << p.y << "," << p.z;
        EXPECT_NEAR(back.y, p.y, 1e-3);
        EXPECT_NEAR(back.z, p.z, 1e-3);
    }
    // The skip comes this late so that the round trip above is checked even without a context.
    if (!glError().empty()) GTEST_SKIP() << "round trip checked; no GL context for the picture: " << glError();
    // A small white unlit ball drawn where WorldToScreenPoint says it is.
    Write("looks/materials.json", R"({"Light": {"unlit": true}})");
    Vec3 at{1.2f, 2.1f, 4};
    Load(json::array({FrontCamera(), {{"name", "Ball"}, {"position", {at.x, at.y, at.z}}, {"scale", {0.3, 0.3, 0.3}},
                                       {"components", {{{"type", "MeshRenderer"}, {"mesh", "sphere"}, {"material", "Light"}}}}}}));
    // The camera is looked up again after the second Load, since cam was taken from the first
    // scene.
    Vec3 canvas = Get<Camera>("Camera").WorldToScreenPoint(at);
    // Canvas units are not pixels: on a 216×384 drawable, canvas x 540 is pixel 108.
    Vec2 px = world->Get<RenderSubsystem>()->Mapping().ToDrawable({canvas.x, canvas.y});
    Image img = Draw();
    Rgba8 p = img.At(int(px.x), kHeight - 1 - int(px.y));  // canvas y grows upward, image rows downward
    EXPECT_GT(p.r, 240);
    EXPECT_GT(p.b, 240);
}

struct GradingCase {
    const char* name;
    json post;  // components of the "Post" object
    bool grey;  // every pixel grey, or the picture unchanged
};

class Grading : public ComponentRender, public ::testing::WithParamInterface<GradingCase> {};

TEST_P(Grading, SaturationThroughThePostComponents) {
    REQUIRE_GL();
    Write("looks/materials.json", R"({"Flat": {"unlit": true}})");
    json scene = json::array({FrontCamera()});
    const Color colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0.5f, 1}, {0.9f, 0.6f, 0.1f}};
    // The swatches are 0.6 wide and centred at -0.9, -0.3, 0.3 and 0.9, so they touch and form one
    // band from -1.2 to 1.2.
    for (int i = 0; i < 4; ++i)
        scene.push_back(Box("Swatch", {-0.9f + 0.6f * float(i), 0.5f, 0}, {0.6f, 4, 0.2f},
                            {{"material", "Flat"}, {"color", {colours[i].r, colours[i].g, colours[i].b, 1}}}));
    // The same scene is drawn before and after the Post object is added, which leaves the post
    // components as the only difference between the two pictures.
    Load(scene);
    Image plain = Draw();
    scene.push_back({{"name", "Post"}, {"components", GetParam().post}});
    Load(scene);
    Image graded = Draw();
    int coloured = 0;
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7) {
            Rgba8 p = graded.At(x, y), q = plain.At(x, y);
            if (GetParam().grey) {
                // The two differences may add up to 2 levels, which leaves room for rounding. The
                // unchanged cases below get no such room and must match exactly.
                EXPECT_LE(std::abs(p.r - p.g) + std::abs(p.g - p.b), 2) << x << "," << y;
            } else {
                EXPECT_EQ(p, q) << x << "," << y;
            }
            // Counts samples of the plain picture whose red and green are more than 40 levels
            // apart. Without this a picture that was grey from the start would pass the grey
            // cases.
            coloured += std::abs(q.r - q.g) > 40;
        }
    EXPECT_GT(coloured, 50) << "the plain picture has colour to lose";
}

// Saturation runs from -1, fully grey, to 0, no change, and both components have to agree on that.
// The disabled case keeps saturation at -1 and a very near focus, so ignoring the enabled flag
// would visibly change the picture. The lambda turns each name into part of the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ComponentRender, Grading,
    ::testing::Values(
        GradingCase{"GradingMinusOneIsGrey", json::array({{{"type", "ColorGrading"}, {"saturation", -1}}}), true},
        GradingCase{"VolumeMinusOneIsGrey", json::array({{{"type", "PostVolume"}, {"depthOfField", false}, {"saturation", -1}}}), true},
        GradingCase{"ZeroLeavesColoursUnchanged", json::array({{{"type", "ColorGrading"}, {"saturation", 0}}}), false},
        // The designer leaves the volume switched off until the defeat effect enables it.
        GradingCase{"DisabledVolumeDoesNothing",
                    json::array({{{"type", "PostVolume"}, {"enabled", false}, {"saturation", -1}, {"focusDistance", 0.1}}}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComponentRender, DepthOfFieldLowersTheContrastOfAFarCheckerboardAndFollowsItsFields) {
    REQUIRE_GL();
    Write("looks/materials.json", R"({"Flat": {"unlit": true}})");
    json scene = json::array({FrontCamera()});
    // A 6×6 checkerboard of 1 m squares 40 m away, facing the camera.
    for (int i = 0; i < 36; ++i) {
        // Row plus column, odd for white: square 0 is black, 1 and 6 are white, and 7 (row 1,
        // column 1) is black again.
        float c = (i / 6 + i % 6) % 2 ? 1.0f : 0.0f;
        // Column centres run from x = -2.5 to 2.5 and row centres from y = 5.5 to 10.5, one metre
        // apart, so the squares meet without gaps.
        scene.push_back(Box("Square", {-3 + float(i % 6) + 0.5f, 8.5f + float(i / 6) - 3, 40}, {1, 1, 0.1f},
                            {{"material", "Flat"}, {"color", {c, c, c, 1}}}));
    }
    scene.push_back({{"name", "Post"}, {"components", {{{"type", "PostVolume"}, {"focusDistance", 40}, {"aperture", 1.4}}}}});
    Load(scene);
    // The board's middle on screen, a box of pixels well inside it.
    Vec3 mid = Get<Camera>("Camera").WorldToScreenPoint({0, 8.5f, 40});
    Vec2 px = world->Get<RenderSubsystem>()->Mapping().ToDrawable({mid.x, mid.y});
    int cx = int(px.x), cy = kHeight - 1 - int(px.y);
    // Draws a new picture at each call, so a field changed between two calls shows in the second.
    // The spread of brightness is large for sharp black and white squares and shrinks as they
    // blend into one grey.
    auto contrast = [&] { return Luma(Draw(), cx - 12, cy - 12, cx + 12, cy + 12).stddev; };

    // Must be measured first, while the focus distance still equals the board's 40 m; its value is
    // the yardstick for the blurred picture.
    double focused = contrast();
    // The defeat effect writes the focus distance every frame: pulled close, the far board blurs.
    Get<PostVolume>("Post").focusDistance = 0.5f;
    double blurred = contrast();
    EXPECT_GT(focused, 80) << "in focus the squares are sharp";
    EXPECT_LT(blurred, focused * 0.5) << "out of focus the far squares blur together";
}

TEST_F(ComponentRender, OutlineDrawsAroundItsObjectOnlyWhileEnabled) {
    REQUIRE_GL();
    Write("looks/materials.json", R"({"Flat": {"unlit": true}})");
    json box = Box("Box", {0, 1.5f, 0}, {1, 1, 1}, {{"material", "Flat"}, {"color", {0, 0, 0, 1}}});
    // Appended beside the MeshRenderer on the same object. The box is black, so brightness next to
    // it cannot come from the box itself.
    box["components"].push_back({{"type", "Outline"}, {"color", {1, 1, 0, 1}}, {"width", 30}});
    Load(json::array({FrontCamera(), box}));
    Camera& cam = Get<Camera>("Camera");
    // Just right of the box's right edge, at its middle height.
    Vec3 edge = cam.WorldToScreenPoint({0.5f, 1.5f, -0.5f});
    // The 12 is added in canvas units, before the mapping, so the sample keeps its place beside
    // the box at any drawable size.
    Vec2 px = world->Get<RenderSubsystem>()->Mapping().ToDrawable({edge.x + 12, edge.y});
    int x = int(px.x), y = kHeight - 1 - int(px.y);
    Rgba8 lined = Draw().At(x, y);
    // Yellow is high red and green with little blue, while the sky has strong blue. The same pixel
    // can therefore tell the two apart.
    EXPECT_GT(lined.r, 200);
    EXPECT_GT(lined.g, 200);
    EXPECT_LT(lined.b, 60);
    Get<Outline>("Box").SetEnabled(false);
    Rgba8 plain = Draw().At(x, y);
    EXPECT_NEAR(plain.b, SrgbByte(0.8f), 2) << "without the outline: the sky";
}

TEST_F(ComponentRender, ParticlesRunInGameTimeAndAreDrawn) {
    // One burst of 40 at time 0. Zero speed and a radius of 0.3 keep the sparks round (0, 1, 0),
    // where the picture is sampled later. The counts and ages need no context, so only the drawing
    // part depends on glError.
    Load(json::array({FrontCamera(),
                      {{"name", "Sparks"}, {"position", {0, 1, 0}},
                       {"components", {{{"type", "ParticleSystem"}, {"bursts", {{0, 40}}}, {"lifetime", {5, 5}}, {"speed", {0, 0}},
                                        {"size", {0.5, 0.5}}, {"blend", "Additive"}, {"shapeRadius", 0.3}}}}}}));
    auto& ps = Get<ParticleSystem>("Sparks");
    Step();
    EXPECT_EQ(ps.particleCount(), 40);
    EXPECT_TRUE(ps.isPlaying());
    // Time stopped by the game: particles do not age.
    world->time().timeScale = 0;
    // Copied by value before stepping. The ages must match exactly afterwards, since ten steps at
    // time scale 0 add nothing.
    float age = ps.emitter()->Particles().front().age;
    Step(10);
    EXPECT_EQ(ps.emitter()->Particles().front().age, age);
    world->time().timeScale = 1;
    // Emitted particles count at once, without a Step: 40 + 5 = 45.
    Call(ps, "Emit", {Value::Int(5)});
    EXPECT_EQ(ps.particleCount(), 45);
    if (glError().empty()) {
        Vec3 at = Get<Camera>("Camera").WorldToScreenPoint({0, 1, 0});
        Vec2 px = world->Get<RenderSubsystem>()->Mapping().ToDrawable({at.x, at.y});
        Rgba8 p = Draw().At(int(px.x), kHeight - 1 - int(px.y));
        EXPECT_GT(p.r + p.g + p.b, 3 * 200) << "white additive sparks at the centre";
        // The statistics of the frame just drawn must include every live particle, the five new
        // ones too.
        EXPECT_EQ(world->Get<RenderSubsystem>()->Stats()->particles, 45);
    }
    Call(ps, "Clear");
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ComponentRender, CharacterLookDrawsTheRecipeInTheAnimatorsPose) {
    REQUIRE_GL();
    // Every colour given here is pure blue, so one colour test can find the figure whatever part a
    // pixel belongs to.
    Write("looks/Guard.json", R"({"shirt": [0, 0, 1], "trousers": [0, 0, 1], "skin": [0, 0, 1], "shoes": [0, 0, 1], "eyes": [0, 0, 1]})");
    Write("animators/Guard.json", R"({"parameters": {"RagDoll": "trigger"},
        "states": [{"name": "Idle", "pose": "Idle"}, {"name": "Down", "pose": "KnockedDown"}],
        "transitions": [{"from": "Idle", "to": "Down", "when": [["RagDoll"]]}]})");
    json cam = FrontCamera();
    // A white background has high red and so fails the blue test below, which the usual bluish sky
    // could confuse.
    cam["components"][0]["backgroundColor"] = {1, 1, 1, 1};
    Load(json::array({cam, {{"name", "Guard"}, {"components", {{{"type", "CharacterLook"}, {"look", "Guard"}},
                                                                {{"type", "Animator"}, {"controller", "Guard"}}}}}}));
    // The extent of blue pixels: standing the figure is taller than wide, knocked down wider.
    auto extent = [&] {
        Image img = Draw();
        // The range starts inside out, so the first blue pixel sets all four limits.
        int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Rgba8 p = img.At(x, y);
                // The commas join four updates into the one statement that the if controls.
                if (p.b > 100 && p.r < 60) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        return std::pair{x1 - x0, y1 - y0};
    };
    Step();
    auto [w0, h0] = extent();
    EXPECT_GT(h0, 2 * w0) << "standing";
    // This only sets the trigger. The Step that follows lets the animator take the transition from
    // Idle to Down before the figure is measured again.
    Call(Get<Animator>("Guard"), "SetTrigger", {Value::String("RagDoll")});
    Step();
    auto [w1, h1] = extent();
    EXPECT_GT(w1, h1) << "knocked down";
}

TEST_F(ComponentRender, BrokenLooksAreReportedByNameAndDrawNothing) {
    // The key is spelled "colour" on purpose: the reader knows "color", and an unknown key has to
    // be reported with its file and entry.
    Write("looks/materials.json", R"({"Odd": {"colour": [1, 0, 0]}})");
    Write("looks/Bad.json", R"({"hat": "Crown"})");
    Load(json::array({FrontCamera(),
                      {{"name", "Person"}, {"components", {{{"type", "CharacterLook"}, {"look", "Bad"}}}}},
                      {{"name", "Ghost"}, {"components", {{{"type", "CharacterLook"}, {"look", "Nobody"}}}}},
                      {{"name", "Flat"}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "convex"}, {"points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}}}}},
                      Box("Tinted", {0, 0, 0}, {1, 1, 1}, {{"material", "Missing"}})}));
    Step();
    if (glError().empty()) Draw();
    else world->Get<RenderSubsystem>()->Collect(*world);
    // Joined into one text so that the checks do not depend on the order of the errors, and a
    // failure prints them all.
    std::string all;
    for (const auto& e : world->errors()) all += e + "\n";
    EXPECT_NE(all.find("looks/Bad.json: -: hat: expected one of None"), std::string::npos) << all;
    EXPECT_NE(all.find("looks/Nobody.json: -: -: no such file"), std::string::npos) << all;
    EXPECT_NE(all.find("looks/materials.json: Odd: colour: unknown key"), std::string::npos) << all;
    EXPECT_NE(all.find("no material named \"Missing\""), std::string::npos) << all;
    // The four points of Flat all have z = 0 and span no volume. That error is expected only after
    // a real Draw.
    if (glError().empty()) {
        EXPECT_NE(all.find("Flat: MeshRenderer.points"), std::string::npos) << all;
    }
    // Reported once, not every frame.
    std::size_t n = world->errors().size();
    Step(3);
    if (glError().empty()) Draw();
    EXPECT_EQ(world->errors().size(), n);
}

TEST_F(ComponentRender, WithoutACameraThePictureIsBlack) {
    REQUIRE_GL();
    // A box sits at the origin, so the black picture comes from the lack of a camera and not from
    // an empty scene.
    Load(json::array({Box("Box", {0, 0, 0}, {1, 1, 1}, json::object())}));
    Image img = Draw();
    EXPECT_EQ(img.At(kWidth / 2, kHeight / 2), (Rgba8{0, 0, 0, 255}));
}

}  // namespace
}  // namespace engine::test

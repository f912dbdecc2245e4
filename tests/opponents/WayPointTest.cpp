// The prison indicators: each closed prison off screen has an arrow on the edge it lies
// beyond, turned toward it; the arrow goes while the prison is in view, once it has opened and
// when the level is lost. The prisons register themselves; arrows are made when play starts.
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Rendering.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSubsystem.h"
#include "opponents/OpponentsComponents.h"
#include "opponents/Prisonnier.h"
#include "opponents/WayPoint.h"
#include "tests/physics/SceneFixture.h"

namespace opponents_test {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using nlohmann::json;
using physics_test::V;

// Registered under the type name "MainGame", so the scene's level object gets this component.
// Describe exposes Lose alone, and the LevelLost case sets it directly.
class StubLevel : public engine::Component {
public:
    bool Lose = false;
    static void Describe(engine::TypeInfo<StubLevel>& t) { t.Field("Lose", &StubLevel::Lose); }
};

/// The camera 12 m up and 10 m behind the origin, looking 50° down, 60° of vertical view.
json Camera() {
    // The view covers 20° to 80° below the horizon, so along x = 0 it shows the ground from about
    // z = -7.9 (12 / tan 80° ahead of the camera) to z = 23 (12 / tan 20° ahead). That is why z =
    // 5 counts as in view, z = -9 as below the bottom and z = 80 as beyond the top.
    return {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", V(0, 12, -10)}, {"rotation", V(50, 0, 0)},
            {"components", {{{"type", "Camera"}, {"fieldOfView", 60}}}}};
}

json Canvas() { return {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}}}; }

/// A prison at `at` holding one prisoner.
json Prison(const std::string& name, json at) {
    // The prisoner is referenced by scene path, built from the prison's own name, so prisons
    // sharing a scene need different names.
    return {{"name", name}, {"position", at},
            {"components", {{{"type", "Prison"}, {"Prisonnier", {name + "/Prisoner"}}}}},
            {"children", {{{"name", "Prisoner"}, {"components", {{{"type", "Prisonnier"}}}}}}}};
}

class WayPointFixture : public physics_test::SceneFixture {
public:
    // The component types and the Arrow template must be in place before Open loads a scene that
    // names them. The template's icon sits 40 above the arrow's centre as a child, so it would
    // turn with the arrow unless it is turned back.
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterRenderComponents();
        engine::ui::RegisterUiComponents();
        opponents::RegisterOpponentsComponents();
        engine::Types().Register<StubLevel>("MainGame");
        json icon = {{"name", "Icon"}, {"position", V(0, 40, 0)},
                     {"components", {{{"type", "RectTransform"}, {"sizeDelta", {60, 60}}}, {{"type", "Image"}, {"raycastTarget", false}}}}};
        Template("Arrow", {{"name", "Arrow"},
                           {"components", {{{"type", "RectTransform"}, {"sizeDelta", {100, 140}}}, {{"type", "Image"}, {"raycastTarget", false}}}},
                           {"children", {icon}}});
    }
    /// The level with prisons at the given places, and play started.
    void Play(const std::vector<json>& prisons) {
        // The order matters: the first Step lets the prisons register themselves, ManageWayPoint
        // then makes the arrows for them, and the second Step places those arrows.
        json objects = {{{"name", "MainGame"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}}}}},
                        Camera(), Canvas(),
                        {{"name", "Way Point"}, {"components", {{{"type", "WayPoint"}, {"DefaultWayPoint", "Arrow"}}}}}};
        for (const json& p : prisons) objects.push_back(p);
        Open(objects);
        Step();
        way().ManageWayPoint();
        Step();
    }
    opponents::WayPoint& way() { return *Get<opponents::WayPoint>("Way Point"); }
    GameObject* Arrow(std::size_t i) {
        auto& imgs = way().IMG_WayPoint;
        // An index past the list and an empty entry both give null, so a test can assert that the
        // arrow exists before using it.
        return i < imgs.size() && imgs[i] ? &imgs[i]->gameObject() : nullptr;
    }
    /// The screen direction arrow i points in (its graphic points down unturned).
    static Vec2 Pointing(const GameObject& arrow) {
        // Turning the graphic's rest direction by the arrow's rotation gives where it points: a
        // quarter turn of +90° about z takes (0, -1) to (1, 0), which is right. z is dropped
        // because the canvas is flat.
        const Vec3 d = arrow.transform().rotation() * Vec3{0, -1, 0};
        return {d.x, d.y};
    }
};

// ---- where the arrow goes ----------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    Vec3 prison;
    bool shown;
    Vec2 pointing;     ///< screen direction of the arrow, when shown
    float x = -1, y = -1;  ///< canvas coordinate it is pinned to on its edge (-1: not checked)
};

class ArrowPlaced : public WayPointFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ArrowPlaced, SitsOnTheEdgeTheClosedPrisonLiesBeyondAndPointsTowardIt) {
    const EdgeCase& c = GetParam();
    Play({Prison("Prison", V(c.prison.x, c.prison.y, c.prison.z))});
    ASSERT_EQ(way().AllPrison.size(), 1u) << "the prison registered its prisoner";
    GameObject* arrow = Arrow(0);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->transform().parent(), &At("Canvas")->transform());
    EXPECT_EQ(arrow->activeSelf(), c.shown);
    // A hidden arrow's place and direction carry no meaning, so only its inactive state is
    // checked.
    if (!c.shown) return;
    const Vec2 dir = Pointing(*arrow);
    EXPECT_NEAR(dir.x, c.pointing.x, 1e-4f);
    EXPECT_NEAR(dir.y, c.pointing.y, 1e-4f);
    const Vec3 at = arrow->transform().position();
    // Only the coordinates a case gives are compared. On a 1080 × 1920 canvas FarRight expects x =
    // 1080 - 50 = 1030 and FarAhead expects y = 1920 - 70 = 1850; the position along the edge is
    // left open in both. TopLeftCorner gives both, since the height is also held at its limit
    // there.
    if (c.x >= 0) {
        EXPECT_FLOAT_EQ(at.x, c.x);
    }
    if (c.y >= 0) {
        EXPECT_FLOAT_EQ(at.y, c.y);
    }
    // The icon stays upright whichever way the arrow turns.
    GameObject* icon = At("Canvas/Arrow/Icon");
    ASSERT_NE(icon, nullptr);
    // The icon inherits the arrow's turn, so its world up is vertical only if its own rotation
    // cancels it. In FarLeft the arrow is turned by -90° and the icon has to make up +90°.
    const Vec3 up = icon->transform().rotation() * Vec3{0, 1, 0};
    EXPECT_NEAR(up.y, 1, 1e-4f);
}

// The arrow is 100 × 140: its centre stays 50 from a side edge and 70 from the top or bottom.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowPlaced,
    ::testing::Values(EdgeCase{"InView", {0, 0, 5}, false, {}},
                      EdgeCase{"FarLeft", {-40, 0, 5}, true, {-1, 0}, 50},
                      EdgeCase{"FarRight", {40, 0, 5}, true, {1, 0}, 1030},
                      EdgeCase{"FarAhead", {0, 0, 80}, true, {0, 1}, -1, 1850},
                      EdgeCase{"BelowTheBottom", {0, 0, -9}, true, {0, -1}, -1, 70},
                      // Behind the camera: on the bottom edge under the mirrored point (3, 0, 30),
                      // right of the centre.
                      EdgeCase{"BehindTheCamera", {3, 0, -30}, true, {0, -1}, -1, 70},
                      // Beyond the top-left corner: the left edge is tested first.
                      EdgeCase{"TopLeftCorner", {-60, 0, 100}, true, {-1, 0}, 50, 1850}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WayPointFixture, APrisonBehindTheCameraIsPinnedUnderItsMirroredPoint) {
    Play({Prison("Prison", V(3, 0, -30))});
    // The prison's depth along the view direction is about -3.7, and dividing by a negative depth
    // would swap left and right. The expected point therefore keeps x = 3 and negates z.
    const Vec3 mirrored = Get<engine::Camera>("Main Camera")->WorldToScreenPoint({3, 0, 30});
    EXPECT_FLOAT_EQ(Arrow(0)->transform().position().x, mirrored.x);
    // Half the canvas width is 540. This pins the side independently of the camera call that
    // produced the expected value above.
    EXPECT_GT(mirrored.x, 540);
}

TEST_F(WayPointFixture, EachPrisonHasItsOwnArrowInRegistrationOrder) {
    Play({Prison("Left Prison", V(-40, 0, 5)), Prison("Right Prison", V(40, 0, 5)), Prison("Near Prison", V(0, 0, 5))});
    // The prison in view gets an arrow too, only an inactive one, so indices stay in step with the
    // prisons.
    ASSERT_EQ(way().IMG_WayPoint.size(), 3u);
    EXPECT_NEAR(Pointing(*Arrow(0)).x, -1, 1e-4f);
    EXPECT_NEAR(Pointing(*Arrow(1)).x, 1, 1e-4f);
    EXPECT_FALSE(Arrow(2)->activeSelf());
    // Target runs parallel to IMG_WayPoint: entry 1 is what arrow 1 follows, and it is the
    // prisoner's transform rather than the prison's.
    EXPECT_EQ(way().Target[1].get(), &At("Right Prison/Prisoner")->transform());
}

TEST_F(WayPointFixture, TheInsetsKeepTheArrowsBelowTheHudAndAboveTheBanner) {
    Play({Prison("Ahead", V(0, 0, 80)), Prison("Below", V(0, 0, -9)), Prison("Behind", V(3, 0, -30))});
    // The insets change after the arrows exist, so the next Step has to apply them to arrows
    // already placed. The top limit becomes 1920 - 200 - 70 = 1650 and the bottom one 150 + 70 =
    // 220.
    way().InsetTop = 200;
    way().InsetBottom = 150;
    Step();
    EXPECT_FLOAT_EQ(Arrow(0)->transform().position().y, 1920 - 200 - 70);
    EXPECT_FLOAT_EQ(Arrow(1)->transform().position().y, 150 + 70);
    EXPECT_FLOAT_EQ(Arrow(2)->transform().position().y, 150 + 70) << "behind the camera: on the raised bottom edge";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(Arrow(i)->activeSelf()) << i;
}

// ---- when the arrow goes -----------------------------------------------------------------------

struct GoneCase {
    const char* name;
    // A plain function pointer, so the lambdas can't capture; whatever they change is reached
    // through the fixture they are given.
    void (*change)(WayPointFixture&);
};

class ArrowGone : public WayPointFixture, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ArrowGone, VanishesWhenThePrisonOpensComesIntoViewOrTheLevelIsLost) {
    Play({Prison("Prison", V(-40, 0, 5))});
    // The arrow must be showing first, or its absence after the change would prove nothing.
    ASSERT_TRUE(Arrow(0)->activeSelf());
    GetParam().change(*this);
    Step();
    EXPECT_FALSE(Arrow(0)->activeSelf());
}

// CameraTurnedToward moves the camera to x = -40 without rotating it. The prison is then straight
// ahead, in the same relative place as in the InView case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowGone,
    ::testing::Values(GoneCase{"PrisonOpened", [](WayPointFixture& f) { f.Get<opponents::Prisonnier>("Prison/Prisoner")->OutOfPrison = true; }},
                      GoneCase{"CameraTurnedToward",
                               [](WayPointFixture& f) { f.At("Main Camera")->transform().SetPosition({-40, 12, -10}); }},
                      GoneCase{"LevelLost", [](WayPointFixture& f) { f.Get<StubLevel>("MainGame")->Lose = true; }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WayPointFixture, ArrowsComeBackWhenThePrisonLeavesTheViewAgain) {
    Play({Prison("Prison", V(-40, 0, 5))});
    At("Main Camera")->transform().SetPosition({-40, 12, -10});
    Step();
    ASSERT_FALSE(Arrow(0)->activeSelf());
    // Moving the camera back restores the starting view, so being hidden must not retire the arrow
    // for good.
    At("Main Camera")->transform().SetPosition({0, 12, -10});
    Step();
    EXPECT_TRUE(Arrow(0)->activeSelf());
}

// ---- making the arrows -------------------------------------------------------------------------

TEST_F(WayPointFixture, NoArrowsBeforePlayAndAStartOfPlayTwiceLeavesOneArrowPerPrison) {
    json objects = {{{"name", "MainGame"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}}}}},
                    Camera(), Canvas(),
                    {{"name", "Way Point"}, {"components", {{{"type", "WayPoint"}, {"DefaultWayPoint", "Arrow"}}}}},
                    Prison("A", V(-40, 0, 5)), Prison("B", V(40, 0, 5))};
    Open(objects);
    // Three frames pass without ManageWayPoint, and the canvas must still have no children:
    // registered prisons alone don't produce arrows.
    Step(3);
    EXPECT_EQ(opponents::WayPoint::Way_Point.get(), &way());
    EXPECT_FALSE(way().PlaySignal);
    EXPECT_EQ(At("Canvas")->transform().childCount(), 0);
    way().ManageWayPoint();
    // The repeated call must not add a second set: two prisons leave two children on the canvas,
    // not four.
    way().ManageWayPoint();
    Step();
    EXPECT_EQ(At("Canvas")->transform().childCount(), 2);
    EXPECT_TRUE(Arrow(0)->activeSelf());
    EXPECT_TRUE(Arrow(1)->activeSelf());
}

TEST_F(WayPointFixture, AnArrowIsDrawnUnderTheScreensAlreadyOnTheCanvas) {
    json canvas = Canvas();
    canvas["children"] = {{{"name", "Panel"}, {"components", {{{"type", "RectTransform"}}}}}};
    json objects = {{{"name", "MainGame"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}}}}},
                    Camera(), canvas,
                    {{"name", "Way Point"}, {"components", {{{"type", "WayPoint"}, {"DefaultWayPoint", "Arrow"}}}}},
                    Prison("Prison", V(-40, 0, 5))};
    Open(objects);
    Step();
    way().ManageWayPoint();
    Step();
    // Siblings are drawn in order, later ones on top. An arrow simply appended after Panel would
    // have index 1 and cover it.
    EXPECT_EQ(Arrow(0)->transform().GetSiblingIndex(), 0) << "drawn first, so every panel covers it";
}

}  // namespace
}  // namespace opponents_test

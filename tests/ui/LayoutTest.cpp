// Where UI rectangles land in canvas units: anchors, pivots and sizes from data in any key
// order, copies spawned at a position, a parent resized at run time, and a moved root canvas.
#include "tests/ui/UiFixture.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace ui_test {
namespace {

using engine::Vec2;
using engine::ui::RectTransform;
using nlohmann::json;

struct Corners {
    Vec2 min, max;
};
Corners BoxOf(const RectTransform& r) {
    auto c = r.CanvasCorners();
    return {c[0], c[2]};
}

struct LayoutCase {
    const char* name;
    json rect;  ///< the child's RectTransform entry (key order as written)
    Vec2 min, max;  ///< expected canvas corners
};

class Layout : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// The parent: a 600 × 400 panel whose pivot is its bottom-left corner, placed at canvas (100, 200).
json ParentWith(const json& child) {
    return json::array({{{"name", "Canvas"},
                         {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                         {"children",
                          {{{"name", "Panel"},
                            {"components",
                             {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}},
                               {"anchoredPosition", {100, 200}}, {"sizeDelta", {600, 400}}}}},
                            {"children", {{{"name", "Child"}, {"components", {child}}}}}}}}}});
}

TEST_P(Layout, ChildRectanglesFollowAnchorsPivotAndSize) {
    const LayoutCase& c = GetParam();
    json child = c.rect;
    child["type"] = "RectTransform";
    Load(ParentWith(child));
    Corners b = BoxOf(Get<RectTransform>("Canvas/Panel/Child"));
    EXPECT_NEAR(b.min.x, c.min.x, 1e-3);
    EXPECT_NEAR(b.min.y, c.min.y, 1e-3);
    EXPECT_NEAR(b.max.x, c.max.x, 1e-3);
    EXPECT_NEAR(b.max.y, c.max.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        LayoutCase{"CentredPoint", {{"sizeDelta", {100, 50}}}, {350, 375}, {450, 425}},
        LayoutCase{"TopRightCornerInset",
                   {{"anchorMin", {1, 1}}, {"anchorMax", {1, 1}}, {"pivot", {1, 1}}, {"anchoredPosition", {-10, -20}}, {"sizeDelta", {100, 50}}},
                   {590, 530}, {690, 580}},
        LayoutCase{"StretchedWithMargins", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {-40, -40}}}, {120, 220}, {680, 580}},
        // Stretched anchors with a bottom pivot: the position counts from the anchor box's
        // point at the pivot, whatever order the keys come in.
        // (The loader applies keys alphabetically: the pivot comes after the position.)
        LayoutCase{"StretchedPivotGivenLast",
                   {{"anchoredPosition", {5, 10}}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 0}}, {"sizeDelta", {0, 80}}, {"pivot", {0, 0}}},
                   {105, 210}, {705, 290}},
        LayoutCase{"BottomStripFromItsPivot",
                   {{"anchorMin", {0, 0}}, {"anchorMax", {1, 0}}, {"pivot", {0.5, 0}}, {"sizeDelta", {0, 80}}, {"anchoredPosition", {0, 0}}},
                   {100, 200}, {700, 280}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, RootCanvasIsTheReferenceAreaWhereverDataOrCodePutsIt) {
    Load(json::array({{{"name", "Canvas"}, {"position", {5, 5, 5}}, {"scale", {2, 2, 2}},
                       {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}, {"sizeDelta", {10, 10}}}}}}}));
    auto& rt = Get<RectTransform>("Canvas");
    Corners b = BoxOf(rt);
    EXPECT_EQ(b.min, (Vec2{0, 0}));
    EXPECT_EQ(b.max, (Vec2{1080, 1920}));
    // Game code moving it: it is back in place at the next frame the UI looks at it.
    rt.transform().SetPosition({0, 0, 0});
    Step();
    ui().HitTest({1, 1});
    EXPECT_EQ(BoxOf(rt).min, (Vec2{0, 0}));
}

TEST_F(UiTest, SpawnedCopyLandsAtThePositionItIsSpawnedAt) {
    Write("templates/Coin.json", json{{"name", "Coin"},
                                      {"components",
                                       {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}},
                                         {"anchoredPosition", {30, 40}}, {"sizeDelta", {80, 80}}},
                                        {{"type", "Image"}, {"sprite", "Coin"}}}}}
                                      .dump());
    Load(json::array({{{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}}}}));
    engine::Transform& canvas = At("Canvas").transform();
    // Spawned without a position: the template's own offset from its anchor.
    engine::GameObject* a = world->Spawn("Coin", &canvas);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BoxOf(*a->GetComponent<RectTransform>()).min, (Vec2{-10, 0}));
    // Spawned at a point: its pivot is there, and its anchored position says so.
    engine::GameObject* b = world->Spawn("Coin", {700, 900, 0}, {}, &canvas);
    ASSERT_NE(b, nullptr);
    auto& rb = *b->GetComponent<RectTransform>();
    EXPECT_EQ(rb.CanvasCentre(), (Vec2{700, 900}));
    EXPECT_EQ(rb.anchoredPosition(), (Vec2{700, 900}));
}

TEST_F(UiTest, ResizedParentKeepsChildrenAtTheirAnchors) {
    Load(ParentWith({{"type", "RectTransform"}, {"anchorMin", {1, 1}}, {"anchorMax", {1, 1}}, {"pivot", {1, 1}}, {"sizeDelta", {50, 50}},
                     {"anchoredPosition", {0, 0}}}));
    Step();
    auto& panel = Get<RectTransform>("Canvas/Panel");
    panel.SetSizeDelta({300, 100});
    // The child stays in the panel's top-right corner, which has moved.
    Corners b = BoxOf(Get<RectTransform>("Canvas/Panel/Child"));
    EXPECT_EQ(b.max, (Vec2{400, 300}));
    EXPECT_EQ(b.min, (Vec2{350, 250}));
}

}  // namespace
}  // namespace ui_test

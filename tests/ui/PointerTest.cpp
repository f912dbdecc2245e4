// Presses on the UI through injected mouse events: hit testing at several window sizes,
// bound operations with their integer argument, what does nothing and why, toggles, scroll
// areas, and the Submit and Cancel actions.
#include "tests/ui/UiFixture.h"

#include "engine/ui/ActionBinding.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"

namespace ui_test {
namespace {

using engine::Vec2;
using nlohmann::json;

int Total(UiTest& t) { return t.Get<Receiver>("Receiver").Total; }

// ---- hit testing and canvas scaling ----

struct WindowCase {
    const char* name;
    float w, h;    ///< window points
    float dw, dh;  ///< drawable pixels (0: same as points)
};

class WindowSizes : public UiTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowSizes, TapsLandOnTheButtonUnderThemWhateverTheWindow) {
    const WindowCase& c = GetParam();
    Window(c.w, c.h, c.dw, c.dh);
    LoadFixture("Buttons");
    struct Tap {
        Vec2 canvas;
        int adds;  ///< what the receiver's total grows by
    };
    // Button A spans x 140..440, y 1185..1335; Corner spans x 860..1060, y 1800..1900.
    const Tap taps[] = {
        {{290, 1260}, 7},   // centre of A
        {{145, 1190}, 7},   // just inside A's bottom-left corner
        {{135, 1260}, 0},   // just left of A
        {{960, 1850}, 20},  // Corner, pinned to the top-right
        {{1075, 1915}, 0},  // the canvas's own top-right corner, outside Corner
        {{-50, 960}, 0},    // in the bar beside a wide window (or off a tall one)
    };
    for (const Tap& t : taps) {
        int before = Total(*this);
        TapCanvas(t.canvas);
        EXPECT_EQ(Total(*this) - before, t.adds) << "tap at canvas (" << t.canvas.x << ", " << t.canvas.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSizes,
                         ::testing::Values(WindowCase{"Portrait", 540, 960, 0, 0},
                                           WindowCase{"Landscape", 1920, 1080, 0, 0},
                                           WindowCase{"Tiny", 90, 160, 0, 0},
                                           WindowCase{"HighDensityPortrait", 540, 960, 1080, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, PressOutsideTheUiIsTheGamesAndPressOnTheUiIsNot) {
    Window(540, 960);
    LoadFixture("Buttons");
    struct Case {
        Vec2 canvas;
        bool game;  ///< the game's pointer goes down
    };
    const Case cases[] = {
        {{540, 1500}, true},   // the backdrop lets it through
        {{290, 1260}, false},  // an interactable button
        {{540, 960}, false},   // a button that is not interactable still covers what is below
        {{540, 660}, false},   // a plain image that takes the pointer
    };
    for (const Case& c : cases) {
        MouseDown(WindowPointOf(c.canvas));
        Step();
        EXPECT_EQ(input().pointerDown(), c.game) << c.canvas.x << ", " << c.canvas.y;
        MouseUp(WindowPointOf(c.canvas));
        Step();
        EXPECT_EQ(input().pointerUp(), c.game);
    }
}

// ---- what a tap does, and what keeps it from doing anything ----

TEST_F(UiTest, TapReleasedOffTheButtonDoesNotClick) {
    LoadFixture("Buttons");
    MouseDown(WindowPointOf({290, 1260}));
    Step();
    EXPECT_TRUE(Get<engine::ui::Button>("Canvas/Button A").pressed());
    MouseMove(WindowPointOf({600, 1500}));
    Step();
    EXPECT_FALSE(Get<engine::ui::Button>("Canvas/Button A").pressed()) << "the pressed look follows the pointer";
    MouseUp(WindowPointOf({600, 1500}));
    Step();
    EXPECT_EQ(Total(*this), 0);
    // Back over it before release: that is a click.
    MouseDown(WindowPointOf({290, 1260}));
    MouseMove(WindowPointOf({700, 1260}));
    MouseMove(WindowPointOf({300, 1250}));
    MouseUp(WindowPointOf({300, 1250}));
    Step();
    EXPECT_EQ(Total(*this), 7);
}

struct Refusal {
    const char* path;
    const char* why;  ///< what WhyNotClickable says (prefix)
};

class Refusals : public UiTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ElementsThatCannotBeTappedSayWhyAndNothingRuns) {
    LoadFixture("Buttons");
    const Refusal& r = GetParam();
    Vec2 centre;
    std::string why = ui().WhyNotClickable(At(r.path), centre);
    EXPECT_EQ(why.substr(0, std::string(r.why).size()), r.why) << why;
    if (auto* rt = At(r.path).GetComponent<engine::ui::RectTransform>()) TapCanvas(rt->CanvasCentre());
    EXPECT_EQ(Get<Receiver>("Receiver").Calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusals,
                         ::testing::Values(Refusal{"Canvas/Disabled", "is not interactable"},
                                           Refusal{"Canvas/Covered", "is covered by another element, Canvas/Blocker"},
                                           Refusal{"Canvas/Hidden", "is inactive"},
                                           Refusal{"Canvas/Backdrop", "is not a button or toggle"}),
                         [](const auto& info) {
                             std::string n = info.param.path;
                             return n.substr(n.find('/') + 1);
                         });

TEST_F(UiTest, ClickableButtonReportsNothingAgainstIt) {
    LoadFixture("Buttons");
    Vec2 centre;
    EXPECT_EQ(ui().WhyNotClickable(At("Canvas/Button A"), centre), "");
    EXPECT_EQ(centre, (Vec2{290, 1260}));
    // Hidden by an inactive parent: the message names the parent.
    At("Canvas").SetActive(false);
    EXPECT_EQ(ui().WhyNotClickable(At("Canvas/Button A"), centre), "is inactive (Canvas is hidden)");
}

TEST_F(UiTest, BrokenBindingIsReportedOnceAndDoesNotStopTheClick) {
    LoadFixture("Buttons");
    auto& b = Get<engine::ui::Button>("Canvas/Button B");
    struct Case {
        const char* component;
        const char* operation;
        const char* error;
    };
    const Case cases[] = {
        {"Receiver", "Nope", "Receiver has no operation \"Nope\""},
        {"Canvas", "Add", "Receiver has no Canvas"},
        {"", "Pair", "Receiver.Pair takes 2 arguments; a binding passes at most one"},
    };
    for (const Case& c : cases) {
        world->errors().clear();
        b.component = c.component;
        b.operation = c.operation;
        TapCanvas({790, 1260});
        TapCanvas({790, 1260});
        ASSERT_EQ(world->errors().size(), 1u) << "reported once, however often it is tapped";
        EXPECT_NE(world->errors()[0].find(c.error), std::string::npos) << world->errors()[0];
        EXPECT_NE(world->errors()[0].find("Canvas/Button B: Button.operation:"), std::string::npos) << world->errors()[0];
    }
    EXPECT_EQ(b.clickCount(), 6);
}

TEST_F(UiTest, ToggleFlipsAndPassesItsNewState) {
    LoadFixture("Buttons");
    auto& t = Get<engine::ui::Toggle>("Canvas/Switch");
    auto& on = Get<engine::ui::Graphic>("Canvas/Switch/On");
    Step();
    ui().HitTest({0, 0});  // the looks follow the states whenever the UI is walked
    EXPECT_FALSE(t.isOn);
    EXPECT_EQ(on.tint.a, 0) << "the check mark is hidden while off";
    TapCanvas({540, 360});
    EXPECT_TRUE(t.isOn);
    EXPECT_TRUE(Get<Receiver>("Receiver").State);
    EXPECT_EQ(on.tint.a, 1);
    TapCanvas({540, 360});
    EXPECT_FALSE(t.isOn);
    EXPECT_FALSE(Get<Receiver>("Receiver").State);
    // Set by code: the look follows, no handler runs.
    t.isOn = true;
    Step();
    ui().HitTest({0, 0});
    EXPECT_EQ(on.tint.a, 1);
    EXPECT_EQ(Get<Receiver>("Receiver").Calls, 2);
}

// ---- actions ----

TEST_F(UiTest, SubmitPressesTheTopmostPrimaryButtonAndCancelTheTopmostBinding) {
    LoadFixture("Buttons");
    Get<engine::ui::Button>("Canvas/Button A").submit = true;
    Get<engine::ui::Button>("Canvas/Button B").submit = true;  // later sibling: drawn on top
    engine::GameObject& panel = world->CreateObject("Pause Binding", &At("Canvas").transform());
    auto* cancel = panel.AddComponent<engine::ui::ActionBinding>();
    cancel->target = &At("Receiver");
    cancel->operation = "Add";
    cancel->argument = 50;
    engine::GameObject& outside = world->CreateObject("Shortcut");
    auto* low = outside.AddComponent<engine::ui::ActionBinding>();
    low->target = &At("Receiver");
    low->operation = "Add";
    low->argument = 5000;

    pump().Inject(engine::KeyEvent{true, "Return", false});
    pump().Inject(engine::KeyEvent{false, "Return", false});
    Step();
    EXPECT_EQ(Total(*this), 3) << "Button B only";
    pump().Inject(engine::ControllerDeviceEvent{true, 7, "pad"});
    pump().Inject(engine::ControllerButtonEvent{7, true, "start"});
    Step();
    EXPECT_EQ(Total(*this), 53) << "the binding under the canvas, not the one below every canvas";
    panel.SetActive(false);
    pump().Inject(engine::KeyEvent{true, "Escape", false});
    Step();
    EXPECT_EQ(Total(*this), 5053) << "with the panel gone, the one below handles it";
}

// ---- scroll areas ----

TEST_F(UiTest, DragOnAButtonInAScrollAreaScrollsAndDoesNotClick) {
    json item = {{"components",
                  {{{"type", "RectTransform"}, {"anchorMin", {0.5, 1}}, {"anchorMax", {0.5, 1}}, {"sizeDelta", {400, 150}}},
                   {{"type", "Image"}, {"sprite", "ButtonBlue"}},
                   {{"type", "Button"}, {"target", "Receiver"}, {"operation", "Add"}, {"argument", 1}}}}};
    json content = {{"name", "Content"},
                    {"components",
                     {{{"type", "RectTransform"}, {"anchorMin", {0, 1}}, {"anchorMax", {1, 1}}, {"pivot", {0.5, 1}},
                       {"anchoredPosition", {0, 0}}, {"sizeDelta", {0, 1500}}}}},
                    {"children", json::array()}};
    for (int i = 0; i < 8; ++i) {
        json it = item;
        it["name"] = "Item " + std::to_string(i);
        it["components"][0]["anchoredPosition"] = {0, -100 - 180 * i};
        content["children"].push_back(it);
    }
    Load(json::array({{{"name", "Receiver"}, {"components", {{{"type", "Receiver"}}}}},
                      {{"name", "Canvas"},
                       {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                       {"children",
                        {{{"name", "List"},
                          {"components",
                           {{{"type", "RectTransform"}, {"sizeDelta", {600, 600}}},
                            {{"type", "Image"}, {"color", {0, 0, 0, 0.3}}},
                            {{"type", "ScrollRect"}, {"content", "Canvas/List/Content"}, {"inertia", false}}}},
                          {"children", {content}}}}}}}));
    auto& item0 = Get<engine::ui::RectTransform>("Canvas/List/Content/Item 0");
    Vec2 start = item0.CanvasCentre();  // the list spans y 660..1260; item 0 is near its top
    EXPECT_NEAR(start.y, 1160, 1e-3);
    // A tap is a click.
    TapCanvas(start);
    EXPECT_EQ(Total(*this), 1);
    // A drag up of 300 units scrolls the list by as much and clicks nothing.
    MouseDown(WindowPointOf(start));
    for (int i = 1; i <= 6; ++i) {
        MouseMove(WindowPointOf(start + Vec2{0, 50.0f * float(i)}));
        Step();
    }
    MouseUp(WindowPointOf(start + Vec2{0, 300}));
    Step();
    EXPECT_EQ(Total(*this), 1);
    EXPECT_NEAR(item0.CanvasCentre().y, start.y + 300, 1e-3);
    // Items below the viewport are not hit, even where they are drawn beyond it.
    EXPECT_EQ(ui().HitTest({540, 600}).object, nullptr);
    // It stops at its end: the content never comes off the viewport's bottom edge.
    MouseDown(WindowPointOf({540, 900}));
    MouseMove(WindowPointOf({540, 1000}));
    MouseMove(WindowPointOf({540, 3000}));
    MouseUp(WindowPointOf({540, 3000}));
    Step();
    auto c = Get<engine::ui::RectTransform>("Canvas/List/Content").CanvasCorners();
    EXPECT_NEAR(c[0].y, 660, 1e-3) << "content bottom sits on the viewport bottom";
}

}  // namespace
}  // namespace ui_test

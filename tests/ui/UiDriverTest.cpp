// The driver's input commands on a headless host: click, pointer, joystick, key and haptics
// go through the event pump and the UI exactly as a player's input does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "engine/core/SceneLoader.h"
#include "platform/haptics/Haptics.h"
#include "tests/ui/UiFixture.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs a real host and driver on a throwaway project. Tests talk to it in JSON command lines
// through Send, so they cover command parsing and replies as well as the input path behind them.
class UiDriver : public ::testing::Test {
protected:
    fs::path dir;
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        // The type registry outlives a single test, so Receiver is registered by whichever test
        // comes first and found by the later ones.
        if (!engine::Types().Find<Receiver>()) engine::Types().Register<Receiver>("Receiver");
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/chainbreak-ui-driver-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "scenes");
        fs::copy(fs::path(CHAINBREAK_SOURCE_CONTENT) / "ui", dir / "ui", fs::copy_options::recursive);
        std::ofstream(dir / "project.json") << R"({"scenes": ["Buttons"]})";
        fs::copy_file(fs::path(UI_FIXTURES) / "Buttons.json", dir / "scenes/Buttons.json");
        engine::ScreenOptions screen;
        // Set before Open, so that the host never needs a visible window.
        screen.display.headless = true;
        host.ConfigureScreen(screen);
        auto opened = host.Open(dir.string(), "", true);
        ASSERT_TRUE(opened.ok) << opened.error;
        ASSERT_TRUE(host.Launch(0).ok());
        driver = std::make_unique<app::Driver>(host, 0);
        // The driver is built on a launched host, and the scene is then loaded by command. The
        // ASSERT stops a test from running its script against a scene that did not load.
        ASSERT_EQ(Send(R"({"cmd": "load", "scene": "Buttons"})")["ok"], true);
    }
    void TearDown() override {
        // The driver was built on the host, so it goes first; the directory is deleted once the
        // host has closed and no longer needs its files.
        driver.reset();
        host.Close();
        fs::remove_all(dir);
    }
    json Send(const std::string& line) { return driver->HandleLine(line); }
    // If the reply has no "value", indexing yields a JSON null, so a failed get shows up as a
    // mismatch in the comparison.
    json Get(const std::string& path, const std::string& component, const std::string& field) {
        return Send(json{{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}}.dump())["value"];
    }
    // Sends the lines in order and compares only the keys named in the expected object. Extra keys
    // in a reply are ignored, so kOk matches any successful reply, and a missing key compares as
    // null.
    void Expect(const std::vector<std::pair<std::string, json>>& script) {
        for (const auto& [line, expected] : script) {
            json reply = Send(line);
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(reply.value(it.key(), json()), it.value()) << line << "\n  → " << reply.dump();
        }
    }
};

json Err(const std::string& m) { return {{"ok", false}, {"error", m}}; }
const json kOk = {{"ok", true}};

TEST_F(UiDriver, ClickCallsTheBoundOperationWithItsArgumentOrSaysWhyNot) {
    Expect({
        {R"({"cmd": "click", "path": "Canvas/Button A"})", kOk},
        {R"({"cmd": "click", "path": "Canvas/Corner"})", kOk},
        {R"({"cmd": "click", "path": "Canvas/Disabled"})", Err("click: \"Canvas/Disabled\" is not interactable")},
        {R"({"cmd": "click", "path": "Canvas/Covered"})",
         Err("click: \"Canvas/Covered\" is covered by another element, Canvas/Blocker, at its centre (540, 660)")},
        {R"({"cmd": "click", "path": "Canvas/Hidden"})", Err("click: \"Canvas/Hidden\" is inactive")},
        {R"({"cmd": "click", "path": "Canvas/Backdrop"})", Err("click: \"Canvas/Backdrop\" is not a button or toggle")},
        {R"({"cmd": "click", "path": "Canvas/Nope"})", Err("click: no object at \"Canvas/Nope\"")},
    });
    // Button A adds 7 and Corner adds 20. The total of 27 also shows that the five refused clicks
    // ran nothing, and Last holds the argument of the later click.
    EXPECT_EQ(Get("Receiver", "Receiver", "Total"), 27);
    EXPECT_EQ(Get("Receiver", "Receiver", "Last"), 20);
    // A toggle is clicked the same way, and it keeps its new state.
    EXPECT_EQ(Send(R"({"cmd": "click", "path": "Canvas/Switch"})")["ok"], true);
    EXPECT_EQ(Get("Canvas/Switch", "Toggle", "isOn"), true);
    EXPECT_EQ(Get("Receiver", "Receiver", "State"), true);
}

// The pointer is one state kept between commands: a second "down" or an "up" without a press is
// refused. The refused "down" leaves the first press in place, so the release still counts as one
// click of Button B.
TEST_F(UiDriver, PointerTapOnAButtonCallsItAndNeverReachesTheJoystick) {
    Expect({
        {R"({"cmd": "pointer", "action": "down", "x": 790, "y": 1260})", kOk},
        {R"({"cmd": "pointer", "action": "down", "x": 790, "y": 1260})", Err("pointer: the pointer is already down (send \"up\" first)")},
        {R"({"cmd": "step"})", kOk},
        {R"({"cmd": "pointer", "action": "move", "x": 880, "y": 1300})", kOk},
        {R"({"cmd": "step"})", kOk},
    });
    EXPECT_EQ(Get("Joystick", "VirtualJoystick", "horizontal"), 0.0) << "a press on a button does not move the joystick";
    Expect({{R"({"cmd": "pointer", "action": "up", "x": 880, "y": 1300})", kOk},
            {R"({"cmd": "step"})", kOk},
            {R"({"cmd": "pointer", "action": "up", "x": 0, "y": 0})", Err("pointer: the pointer is not down")}});
    // The move from (790, 1260) to (880, 1300) stays on Button B, so the press ends in a click
    // worth 3. A second click would have made it 6.
    EXPECT_EQ(Get("Receiver", "Receiver", "Total"), 3);
}

// The joystick command keeps the primary pointer held across steps until "held" is false, so a
// pointer press in between is refused. Keys drive the same two fields without taking the pointer.
TEST_F(UiDriver, JoystickAndKeysDeflectTheSameAxes) {
    Expect({{R"({"cmd": "joystick", "x": 0.5, "y": -0.25})", kOk}, {R"({"cmd": "step"})", kOk}});
    EXPECT_NEAR(Get("Joystick", "VirtualJoystick", "horizontal").get<double>(), 0.5, 1e-4);
    EXPECT_NEAR(Get("Joystick", "VirtualJoystick", "vertical").get<double>(), -0.25, 1e-4);
    Expect({{R"({"cmd": "pointer", "action": "down", "x": 290, "y": 1260})",
             Err("pointer: the joystick holds the primary pointer (release it with \"held\": false)")},
            {R"({"cmd": "joystick", "x": 0, "y": 0, "held": false})", kOk},
            {R"({"cmd": "step"})", kOk}});
    // The release takes effect in the step before this, and the axis must be back at zero here, or
    // the key check that follows could pass on a leftover deflection.
    EXPECT_EQ(Get("Joystick", "VirtualJoystick", "horizontal"), 0.0);
    Expect({{R"({"cmd": "key", "action": "down", "key": "D"})", kOk}, {R"({"cmd": "step"})", kOk}});
    EXPECT_EQ(Get("Joystick", "VirtualJoystick", "horizontal"), 1.0);
    Expect({{R"({"cmd": "key", "action": "up", "key": "D"})", kOk},
            {R"({"cmd": "step"})", kOk},
            {R"({"cmd": "key", "action": "down", "key": "Dee"})",
             Err("key: unknown key \"Dee\" (names such as Space, Escape, Return, W, Left, F1)")}});
    EXPECT_EQ(Get("Joystick", "VirtualJoystick", "horizontal"), 0.0);
}

// The joystick command puts a finger down at the joystick's resting place. Here that place is
// moved to the centre of Button A, where such a finger would click the button instead.
TEST_F(UiDriver, JoystickPlaceUnderAButtonIsRefusedRatherThanPressingIt) {
    Send(R"({"cmd": "set", "path": "Joystick", "component": "VirtualJoystick", "field": "idlePosition", "value": [290, 1260]})");
    Send(R"({"cmd": "step"})");
    Expect({{R"({"cmd": "joystick", "x": 1, "y": 0})",
             Err("joystick: the joystick's place (290, 1260) is covered by Canvas/Button A; a finger there would press it")}});
    // Input is handled during a frame, so without this step a press wrongly sent by the refused
    // command would not yet show in Calls.
    Send(R"({"cmd": "step"})");
    EXPECT_EQ(Get("Receiver", "Receiver", "Calls"), 0);
}

// Requests are made directly on the current haptics object, not through a scene. The command
// returns them in the order made and empties the list, so the second call gets an empty array.
TEST_F(UiDriver, HapticsListsEveryRequestSinceTheLastCall) {
    platform::CurrentHaptics().Impact(platform::HapticKind::Medium);
    platform::CurrentHaptics().Vibrate();
    Expect({{R"({"cmd": "haptics"})", {{"ok", true}, {"haptics", json::array({{{"kind", "Medium"}}, {{"kind", "Vibrate"}}})}}},
            {R"({"cmd": "haptics"})", {{"ok", true}, {"haptics", json::array()}}}});
}

}  // namespace
}  // namespace ui_test

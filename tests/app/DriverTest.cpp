// The driver's replies to good and bad lines, in one process.
#include <gtest/gtest.h>

#include "app/driver/Driver.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using nlohmann::json;

// Other members of the reply go unchecked: the find for Twin, for example, expects just ok and
// says nothing about the objects found.
struct Exchange {
    std::string line;
    json expected;  ///< every member here must be in the reply, equal
};

// Every test gets a small project of its own on disk, a host launched on it and a driver over that
// host, so nothing a test changes reaches the next one.
class DriverTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        // The scene files below name Probe as a component type, so it is registered before the
        // host opens the project.
        engine::Types().Register<Probe>("Probe");
        // mkdtemp writes the unique ending into this buffer, so it must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/chainbreak-driver-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        std::ofstream(dir / "project.json") << R"({"scenes": ["Main", "Other"]})";
        // Each object serves a later check. A has a tag to find and a Counter that starts at 5.
        // The two Twins under B share a name, so a path needs an index to tell them apart. Off is
        // inactive and has no Probe.
        std::ofstream(dir / "scenes/Main.json") << R"({"objects": [
            {"name": "A", "tag": "Hero", "components": [{"type": "Probe", "Counter": 5}]},
            {"name": "B", "components": [{"type": "Probe"}], "children": [{"name": "Twin"}, {"name": "Twin"}]},
            {"name": "Off", "active": false}]})";
        std::ofstream(dir / "scenes/Other.json") << R"({"objects": []})";
        auto opened = host.Open(dir.string(), "", true);
        // A fatal failure in SetUp skips the test body, but TearDown still runs. The driver is
        // then null, which reset accepts.
        ASSERT_TRUE(opened.ok) << opened.error;
        ASSERT_TRUE(host.Launch(0).ok());
        driver = std::make_unique<app::Driver>(host, 0);
    }
    // Reverse order of SetUp: the driver was built on the host, so it goes before the host closes,
    // and the files go last.
    void TearDown() override {
        driver.reset();
        host.Close();
        std::filesystem::remove_all(dir);
    }
    json Send(const std::string& line) { return driver->HandleLine(line); }
    // The lines run in order on one driver, so each sees what the earlier ones changed. A mismatch
    // is not fatal and the rest of the script still runs.
    void Expect(const std::vector<Exchange>& script) {
        for (const auto& [line, expected] : script) {
            json reply = Send(line);
            // A member that the reply lacks reads as null, so it shows up as a mismatch with the
            // whole reply printed instead of as an exception.
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(reply.value(it.key(), json()), it.value()) << line << "\n  → " << reply.dump();
        }
    }
};

// The message is compared whole, so a change to the driver's wording has to be made here too.
json Err(const std::string& message) { return {{"ok", false}, {"error", message}}; }
// nlohmann reads a braced list of string-and-value pairs as an object and a plain list of strings
// as an array. The nested braces in the scripts below rely on both. An empty list is written
// json::array() so that it does not become null.
const json kOk = {{"ok", true}};

TEST_F(DriverTest, BadLinesGetErrorsAndTheDriverGoesOn) {
    // Several values have the right form and fail on their meaning: 2026-02-30 matches the pattern
    // but is no day, and 3000000000 is an integer but exceeds 2147483647. A joystick let go may
    // leave out x and y, yet an x that is given is still checked, so 3 is refused. The plain step
    // at the end shows that the driver still works after all the refusals.
    Expect({
        {"this is not json", Err("malformed line: not JSON")},
        {"[1,2]", Err("malformed line: expected a JSON object like {\"cmd\":\"step\"}")},
        {R"({"frames": 3})", Err("malformed line: missing \"cmd\" (a string)")},
        {R"({"cmd": "fly"})", Err("unknown command \"fly\"")},
        {R"({"cmd": "step", "frames": "x"})", Err("step: \"frames\" must be an integer from 0 to 10000000, got \"x\"")},
        {R"({"cmd": "step", "framez": 2})", Err("step: unknown argument \"framez\"")},
        {R"({"cmd": "frame_dt", "seconds": 0})", Err("frame_dt: \"seconds\" must be above 0 and at most 10, got 0")},
        {R"({"cmd": "load", "scene": "Nope"})", Err("load: unknown scene \"Nope\" (not in the build list)")},
        {R"({"cmd": "load", "index": 9})", Err("load: build index 9 out of range 0..1")},
        {R"({"cmd": "clock", "set": "2026-02-30T10:00:00"})",
         Err("clock: \"set\" must be a valid local time YYYY-MM-DDTHH:MM:SS, got \"2026-02-30T10:00:00\"")},
        {R"({"cmd": "joystick", "x": 1.5, "y": 0})", Err("joystick: \"x\" must be at least -1 and at most 1, got 1.5")},
        {R"({"cmd": "joystick", "held": false})", kOk},  // letting go needs no deflection
        {R"({"cmd": "joystick", "held": false, "x": 3})", Err("joystick: \"x\" must be at least -1 and at most 1, got 3")},
        {R"({"cmd": "prefs.set", "key": "k", "int": 1, "float": 2})", Err("prefs.set: give exactly one of \"int\" and \"float\"")},
        {R"({"cmd": "prefs.set", "key": "k", "int": 3000000000})",
         Err("prefs.set: \"int\" must be an integer from -2147483648 to 2147483647, got 3000000000")},
        {R"({"cmd": "step"})", kOk},
    });
}

TEST_F(DriverTest, TimeAndScenes) {
    // The counter stands at 1 before the advance, and 0.14 s at 0.02 s a frame adds 7, giving 8. A
    // step of 0 frames is valid and leaves it there. Asking for scenes hands over the loads since
    // the last time it was asked, so the second request gets an empty list. A relaunch puts the
    // frame counter back to 0 and leaves no scene loaded, as before the first load.
    Expect({
        {R"({"cmd": "scene"})", {{"ok", true}, {"scene", nullptr}}},
        {R"({"cmd": "load", "scene": "Main"})", {{"ok", true}, {"scene", "Main"}, {"index", 0}}},
        {R"({"cmd": "frame_dt", "seconds": 0.02})", kOk},
        {R"({"cmd": "advance", "seconds": 0.14})", {{"ok", true}, {"frame", 8}}},  // 1 + ⌈0.14 / 0.02⌉
        {R"({"cmd": "step", "frames": 0})", {{"ok", true}, {"frame", 8}}},
        {R"({"cmd": "load", "index": 1})", {{"ok", true}, {"scene", "Other"}, {"index", 1}}},
        {R"({"cmd": "scenes"})", {{"ok", true}, {"scenes", {"Main", "Other"}}}},
        {R"({"cmd": "scenes"})", {{"ok", true}, {"scenes", json::array()}}},
        {R"({"cmd": "relaunch"})", kOk},
        {R"({"cmd": "time"})", {{"ok", true}, {"frame", 0}, {"time", 0.0}, {"time_scale", 1.0}}},
        {R"({"cmd": "scene"})", {{"ok", true}, {"scene", nullptr}}},
    });
}

TEST_F(DriverTest, ObjectsFieldsAndOperations) {
    Send(R"({"cmd": "load", "scene": "Main"})");
    json found = Send(R"({"cmd": "find", "tag": "Hero"})");
    ASSERT_EQ(found["objects"].size(), 1u);
    // An id handle is the number with # in front, such as #12, and can stand wherever a path can.
    // The lines below splice it into the JSON between two raw strings.
    std::string id = "#" + std::to_string(found["objects"][0]["id"].get<std::uint64_t>());
    // Counter goes from 5 to 9 by set, then Add with 2 returns 11. An integer field refuses 1.5
    // instead of rounding it. GameObject is accepted as a component name for the object's own
    // fields, such as tag. Off can be reached by path although it is inactive, while find leaves
    // it out unless asked.
    Expect({
        {R"({"cmd": "find", "name": "Twin"})", {{"ok", true}}},
        {R"({"cmd": "get", "path": "A", "component": "Probe", "field": "Counter"})", {{"ok", true}, {"value", 5}}},
        {R"({"cmd": "get", "path": ")" + id + R"(", "component": "GameObject", "field": "tag"})", {{"ok", true}, {"value", "Hero"}}},
        {R"({"cmd": "set", "path": "A", "component": "Probe", "field": "Counter", "value": 9})", kOk},
        {R"({"cmd": "call", "path": "A", "component": "Probe", "op": "Add", "args": [2]})", {{"ok", true}, {"value", 11}}},
        {R"({"cmd": "call", "path": "A", "component": "Probe", "op": "Ping", "args": []})", kOk},
        {R"({"cmd": "set", "path": "A", "component": "Probe", "field": "Counter", "value": 1.5})",
         Err("set: Probe.Counter: expected an integer, got 1.5")},
        {R"({"cmd": "set", "path": "A", "component": "Probe", "field": "Target", "value": {"path": "B/Twin[1]"}})", kOk},
        {R"({"cmd": "set", "path": "A", "component": "Probe", "field": "Target", "value": {"path": "Nobody"}})",
         Err("set: Probe.Target: set: no object at \"Nobody\"")},
        {R"({"cmd": "set", "path": "A", "component": "Transform", "field": "position", "value": [1, 2, 3]})", kOk},
        {R"({"cmd": "get", "path": "A", "component": "Transform", "field": "position"})", {{"ok", true}, {"value", {1.0, 2.0, 3.0}}}},
        {R"({"cmd": "set", "path": "A", "component": "Transform", "field": "children", "value": []})",
         Err("set: Transform.children is read-only")},
        {R"({"cmd": "call", "path": "A", "component": "Probe", "op": "Add", "args": []})",
         Err("call: Probe.Add takes 1 argument(s), got 0")},
        {R"({"cmd": "call", "path": "A", "component": "Probe", "op": "Fly", "args": []})", Err("call: Probe has no operation \"Fly\"")},
        {R"({"cmd": "get", "path": "Nobody", "component": "Probe", "field": "Counter"})", Err("get: no object at \"Nobody\"")},
        {R"({"cmd": "get", "path": "A", "component": "Wing", "field": "Counter"})", Err("get: unknown component \"Wing\"")},
        {R"({"cmd": "get", "path": "Off", "component": "Probe", "field": "Counter"})", Err("get: \"Off\" has no Probe")},
        {R"({"cmd": "get", "path": "Off", "component": "GameObject", "field": "activeInHierarchy"})", {{"ok", true}, {"value", false}}},
        {R"({"cmd": "find", "name": "Off"})", {{"ok", true}, {"objects", json::array()}}},
    });
    // The last attempt to set Target named Nobody and was refused, so this read also shows that a
    // failed set keeps the earlier value.
    json target = Send(R"({"cmd": "get", "path": "A", "component": "Probe", "field": "Target"})");
    EXPECT_EQ(target["value"]["path"], "B/Twin[1]");
    // A path may be an id that find returned.
    json byId = Send(R"({"cmd": "find", "path": ")" + id + R"("})");
    ASSERT_EQ(byId["objects"].size(), 1u);
    EXPECT_EQ(byId["objects"][0]["id"], found["objects"][0]["id"]);
    // With inactive set to true, the same search that came back empty in the script now returns
    // Off.
    json off = Send(R"({"cmd": "find", "name": "Off", "inactive": true})");
    EXPECT_EQ(off["objects"][0]["active"], false);

    // A handle whose object was destroyed is an error, never another object.
    host.world()->Destroy(host.world()->FindPath("A"));
    // A frame runs between Destroy and the lookup, so this checks the handle after that frame, not
    // within it.
    Send(R"({"cmd": "step"})");
    Expect({{R"({"cmd": "get", "path": ")" + id + R"(", "component": "GameObject", "field": "name"})",
             Err("get: object " + id + " no longer exists")}});
}

TEST_F(DriverTest, PreferencesRoundTrip) {
    // The key with Chinese characters and a space must come back unchanged. A get reports both int
    // and float, and the type that was not stored reads as 0. That is why has is needed: after the
    // delete both numbers are 0, and only has tells a missing key from a stored zero. The full
    // listing shows each key with just its stored type.
    Expect({
        {R"({"cmd": "prefs.set", "key": "金币 总数", "int": 250})", kOk},
        {R"({"cmd": "prefs.set", "key": "Volume", "float": 0.5})", kOk},
        {R"({"cmd": "prefs.get", "key": "金币 总数"})", {{"ok", true}, {"has", true}, {"int", 250}, {"float", 0.0}}},
        {R"({"cmd": "prefs.get", "key": "Volume"})", {{"ok", true}, {"has", true}, {"int", 0}, {"float", 0.5}}},
        {R"({"cmd": "prefs.all"})", {{"ok", true}, {"keys", {{"Volume", {{"float", 0.5}}}, {"金币 总数", {{"int", 250}}}}}}},
        {R"({"cmd": "prefs.delete", "key": "Volume"})", kOk},
        {R"({"cmd": "prefs.get", "key": "Volume"})", {{"ok", true}, {"has", false}, {"int", 0}, {"float", 0.0}}},
    });
}

}  // namespace
}  // namespace test

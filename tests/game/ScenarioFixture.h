#pragma once
// Level scenarios played through the automation driver, in process, on the real game: a copy
// of the content folder in which each test scene of tests/game/scenes/ becomes a level
// scene. A test scene is "World 1" (its controller, camera, screens and joystick, so the
// level flow is the real one) with its six layouts replaced by one layout of the test's own,
// built from the real templates. Commands go in as JSON lines, as a script sends them.
//
// A test scene file: {"comment", "layout": <object entry>}. The level set-up spawns the
// player, his ball on its chain and the bus as in every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "level/MainGame.h"
#include "tests/game/EventLines.h"

namespace test {

namespace scenario {

namespace fs = std::filesystem;
using nlohmann::json;

inline json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) ADD_FAILURE() << "not JSON: " << p;
    return j;
}

inline void WriteJson(const fs::path& p, const json& j) {
    std::ofstream out(p);
    out << j.dump(1);
}

/// "World 1" with its layouts replaced by the test's layout.
inline json ComposeScene(const json& world1, const json& test) {
    json scene = world1;
    for (json& o : scene["objects"])
        if (o.value("name", "") == "Manage Level") {
            json layout = test.at("layout");
            layout["active"] = false;  // as the designer leaves every layout: the controller picks one
            o["children"] = json::array({layout});
        }
    scene["comment"] = test.value("comment", "");
    return scene;
}

/// The copied content folder, made once per test program and removed at its end.
class Content {
public:
    static const fs::path& Dir() {
        static Content c;
        return c.dir_;
    }
    ~Content() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    Content() {
        const fs::path source = app::ResolveContentDir("");
        dir_ = fs::temp_directory_path() / ("chainbreak-scenarios-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::copy(source, dir_, fs::copy_options::recursive);
        const json world1 = ReadJson(dir_ / "scenes" / "World 1.json");
        json project = ReadJson(dir_ / "project.json");
        const fs::path scenes = fs::path(__FILE__).parent_path() / "scenes";
        for (const auto& entry : fs::directory_iterator(scenes)) {
            if (entry.path().extension() != ".json") continue;
            const std::string name = entry.path().stem().string();
            WriteJson(dir_ / "scenes" / (name + ".json"), ComposeScene(world1, ReadJson(entry.path())));
            project["scenes"].push_back(name);
        }
        WriteJson(dir_ / "project.json", project);
    }
    fs::path dir_;
};

}  // namespace scenario

/// A point or direction as the driver reports it, metres.
struct V3 {
    double x = 0, y = 0, z = 0;
};

class ScenarioFixture : public ::testing::Test {
public:
    using json = nlohmann::json;

    app::GameHost host;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        level::MainGame::DevShortcuts = false;
        auto opened = host.Open(scenario::Content::Dir().string(), "", true);
        ASSERT_TRUE(opened.ok) << opened.error;
        auto launched = host.Launch(0);
        ASSERT_TRUE(launched.ok()) << launched.Format();
        driver = std::make_unique<app::Driver>(host, 0);
    }
    void TearDown() override {
        if (host.world())
            for (const std::string& e : host.world()->errors()) ADD_FAILURE() << "content error: " << e;
        driver.reset();
        host.Close();
    }

    // ---- commands ----
    json Send(json cmd) {
        json reply = driver->HandleLine(cmd.dump());
        EXPECT_TRUE(reply.value("ok", false)) << cmd.dump() << "\n  → " << reply.dump();
        return reply;
    }
    json Cmd(const char* cmd, json args = json::object()) {
        args["cmd"] = cmd;
        return Send(args);
    }
    void Load(const std::string& scene) { Cmd("load", {{"scene", scene}}); }
    void Step(int frames = 1) { Cmd("step", {{"frames", frames}}); }
    void Advance(double seconds) { Cmd("advance", {{"seconds", seconds}}); }
    void Joystick(double x, double y) { Cmd("joystick", {{"x", x}, {"y", y}}); }
    void Release() { Cmd("joystick", {{"x", 0}, {"y", 0}, {"held", false}}); }

    json Get(const std::string& path, const char* component, const char* field) {
        return Cmd("get", {{"path", path}, {"component", component}, {"field", field}}).value("value", json());
    }
    void Set(const std::string& path, const char* component, const char* field, json value) {
        Cmd("set", {{"path", path}, {"component", component}, {"field", field}, {"value", std::move(value)}});
    }
    json Call(const std::string& path, const char* component, const char* op, json args = json::array()) {
        return Cmd("call", {{"path", path}, {"component", component}, {"op", op}, {"args", std::move(args)}}).value("value", json());
    }
    bool Flag(const std::string& path, const char* component, const char* field) { return Get(path, component, field).get<bool>(); }
    bool Game(const char* field) { return Flag("MainGame", "MainGame", field); }
    bool Active(const std::string& path) { return Flag(path, "GameObject", "activeInHierarchy"); }

    /// "#id" paths of the objects found, in visiting order.
    std::vector<std::string> Find(json query) {
        std::vector<std::string> out;
        const json reply = Cmd("find", std::move(query));
        for (const json& o : reply["objects"]) out.push_back("#" + std::to_string(o["id"].get<long long>()));
        return out;
    }
    std::string One(json query) {
        auto all = Find(query);
        EXPECT_EQ(all.size(), 1u) << query.dump();
        return all.empty() ? std::string("-") : all.front();
    }
    std::string Player() { return One({{"tag", "Character"}}); }
    std::string Ball() { return One({{"tag", "Bomb"}}); }
    std::string ByName(const std::string& name) { return One({{"name", name}}); }

    static V3 ToV3(const json& j) { return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()}; }
    V3 Position(const std::string& path) { return ToV3(Get(path, "Transform", "position")); }
    static double Flat(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

    /// Analytics and app events since the last call, as short lines.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        const json reply = Cmd("events");
        for (const json& e : reply["events"]) out.push_back(BriefEvent(e));
        return out;
    }
    static int Count(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }
    static int CountPrefix(const std::vector<std::string>& v, const std::string& s) {
        return int(std::count_if(v.begin(), v.end(), [&](const std::string& e) { return e.rfind(s, 0) == 0; }));
    }
};

}  // namespace test

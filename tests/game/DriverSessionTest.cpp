// Two launches of the game through the driver, as a player's sessions go: the boot scene
// starts the social SDK and sends the launch event, a level reports an ad event with its
// level number, a relaunch quits cleanly (quit time stored, session length sent), the next
// launch reports the minutes since that quit across a month end, and closing the game
// quits again. Everything lands in the analytics file, which reads back line by line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

class DriverSessionTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        char tmpl[] = "/tmp/chainbreak-session-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        const char* content = std::getenv("CHAINBREAK_CONTENT");
        std::filesystem::copy(std::filesystem::path(content ? content : CHAINBREAK_SOURCE_CONTENT) / "templates/services",
                              dir / "templates/services", std::filesystem::copy_options::recursive);
        std::ofstream(dir / "project.json") << R"({"scenes": ["Loading", "World 1"]})";
        std::ofstream(dir / "scenes/Loading.json")
            << "{\"objects\": [" << kSingletons << R"(, {"template": "FacebookSdk"}]})";
        std::ofstream(dir / "scenes/World 1.json") << "{\"objects\": [" << kSingletons << "]}";
        app::ServiceOptions services = app::DriverServices();
        services.analyticsFile = dir / "state/analytics.jsonl";
        host.ConfigureServices(services);
        auto opened = host.Open(dir.string(), "", true);
        ASSERT_TRUE(opened.ok) << opened.error;
        ASSERT_TRUE(host.Launch(0).ok());
        driver = std::make_unique<app::Driver>(host, 0);
    }
    void TearDown() override {
        driver.reset();
        host.Close();
        std::filesystem::remove_all(dir);
    }
    void Run(const std::vector<json>& script) {
        for (const json& line : script) {
            json reply = driver->HandleLine(line.dump());
            ASSERT_EQ(reply.value("ok", false), true) << line.dump() << "\n  → " << reply.dump();
        }
    }
    Lines FileEvents() {
        Lines out;
        std::ifstream in(dir / "state/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
            if (!j.is_discarded()) out.push_back(BriefEvent(j));
        }
        return out;
    }
};

json Cmd(const char* cmd, json args = json::object()) {
    args["cmd"] = cmd;
    return args;
}
json Call(const char* object, const char* op, json args = json::array()) {
    return Cmd("call", {{"path", object}, {"component", object}, {"op", op}, {"args", args}});
}

TEST_F(DriverSessionTest, TwoSessionsAcrossAMonthEndLandInTheAnalyticsFile) {
    // 12.5 s of play after two one-frame scene loads of 1/60 s: counted in the first frame,
    // then at each whole second.
    const int firstPlayed = 13;
    Run({Cmd("clock", {{"set", "2026-01-31T23:50:00"}}),
         Cmd("prefs.set", {{"key", "SessionNumber"}, {"int", 1}}),
         Cmd("load", {{"scene", "Loading"}}),
         Call("GAEvent", "GetDateTime"),
         Cmd("load", {{"scene", "World 1"}}),
         Cmd("set", {{"path", "TimerAds"}, {"component", "TimerAds"}, {"field", "LevelID"}, {"value", 12}}),
         Call("TimerAds", "EventInterstitial", {"InterstitialLoadFailed"}),
         Cmd("frame_dt", {{"seconds", 0.1}}),
         Cmd("advance", {{"seconds", 12.5}}),
         Cmd("clock", {{"set", "2026-01-31T23:59:40"}}),
         Cmd("relaunch"),
         Cmd("clock", {{"set", "2026-02-01T00:00:20"}}),
         Cmd("prefs.set", {{"key", "SessionNumber"}, {"int", 2}}),
         Cmd("load", {{"scene", "Loading"}}),
         Call("GAEvent", "GetDateTime"),
         Cmd("step")});
    json played = driver->HandleLine(R"({"cmd":"get","path":"GAEvent","component":"GAEvent","field":"SessionLength"})");
    driver.reset();
    host.Close();  // closing the window: the second session's quit

    Lines events = FileEvents();
    // The first launch counts from year 0 (no quit on record); its exact value is pinned
    // elsewhere, here only its place.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[2].rfind("Session:1:Started=", 0), 0u) << events[2];
    events[2] = "Session:1:Started=…";
    EXPECT_EQ(events, (Lines{"Interstitials:Ready:0", "app InterstitialReady", "Session:1:Started=…", "app AppActivated",
                             "Interstitials:LoadFailed:12", "app InterstitialLoadFailed", "Session:1Played=" + std::to_string(firstPlayed),
                             "Interstitials:Ready:0", "app InterstitialReady", "Session:2:Started=1", "app AppActivated",
                             "Session:2Played=" + played.value("value", json()).dump()}));
}

}  // namespace
}  // namespace test

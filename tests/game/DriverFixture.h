#pragma once
// The real game host on the real content, launched with seed 0 on a fresh in-memory store,
// and the automation driver in-process: tests send the driver's JSON commands and read its
// replies, as a script or the bot would. A failed reply fails the test, naming the command.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "level/MainGame.h"

namespace test {

class DriverFixture : public ::testing::Test {
protected:
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        level::MainGame::DevShortcuts = false;
        auto opened = host.Open(app::ResolveContentDir(""), "", true);
        ASSERT_TRUE(opened.ok) << opened.error;
        auto launched = host.Launch(0);
        ASSERT_TRUE(launched.ok()) << launched.Format();
        driver = std::make_unique<app::Driver>(host, 0);
    }
    void TearDown() override {
        driver.reset();
        host.Close();
        level::MainGame::DevShortcuts = false;
    }

    nlohmann::json Send(const nlohmann::json& cmd) {
        nlohmann::json reply = driver->HandleLine(cmd.dump());
        EXPECT_TRUE(reply.value("ok", false)) << cmd.dump() << "\n  → " << reply.dump();
        return reply;
    }
    nlohmann::json Cmd(const char* cmd, nlohmann::json args = nlohmann::json::object()) {
        args["cmd"] = cmd;
        return Send(args);
    }
    nlohmann::json Get(const std::string& path, const char* component, const char* field) {
        return Cmd("get", {{"path", path}, {"component", component}, {"field", field}}).value("value", nlohmann::json());
    }
    void SetKey(const char* key, int v) { Cmd("prefs.set", {{"key", key}, {"int", v}}); }
};

}  // namespace test

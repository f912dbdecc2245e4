// What a player's sessions leave in the local analytics file: the quit of one launch and the
// launch event of the next, written as JSON lines that read back as the events sent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/ProgressKeys.h"
#include "platform/analytics/JsonlEventFile.h"
#include "tests/game/ServicesFixture.h"

namespace test {
namespace {

using Lines = std::vector<std::string>;

class SessionRecordTest : public ServicesFixture {
protected:
    std::unique_ptr<platform::JsonlEventFile> file;

    void SetUp() override {
        ServicesFixture::SetUp();
        file = std::make_unique<platform::JsonlEventFile>(dir / "state/chainbreak/analytics.jsonl");
        sinks.Add(*file);
        Scene("Loading", std::string("[") + kSingletons + "]");
    }
    void TearDown() override {
        ServicesFixture::TearDown();  // the world goes before the file it writes to
        file.reset();
    }
    /// One launch as the boot screen begins it: the launch counted, then the launch event.
    void Boot(int session, engine::LocalDateTime at) {
        Launch({"Loading"});
        world->deviceClock().Set(at);
        ASSERT_TRUE(Load("Loading").ok());
        prefs.SetInt(keys::SessionNumber, session);
        GAEvent::Instance->GetDateTime();
    }
    /// Every line of the file parsed back; a line that is not JSON fails the test.
    std::vector<nlohmann::json> ReadBack() {
        std::vector<nlohmann::json> out;
        std::ifstream in(file->path());
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
            out.push_back(j);
        }
        return out;
    }
};

TEST_F(SessionRecordTest, AQuitJustBeforeAMonthEndAndTheNextLaunchReadBackFromTheFile) {
    frameDt = 0.1;
    Boot(1, {2026, 1, 31, 23, 58, 0});
    Step(125);  // 12.5 s of play: counted in the first frame, then at 1 ... 12
    world->deviceClock().Set({2026, 1, 31, 23, 59, 40});
    world->Quit();  // the player closes the window

    Boot(2, {2026, 2, 1, 0, 0, 20});
    Step();

    std::vector<nlohmann::json> lines = ReadBack();
    Lines brief;
    for (const auto& j : lines) {
        EXPECT_TRUE(j.contains("time") && j["time"].is_string()) << j.dump();
        brief.push_back(BriefEvent(j));
    }
    const std::string firstLaunch = "Session:1:Started=" + std::to_string(GAEvent::MinutesSinceQuit(0, 0, 0, 0, 0, {2026, 1, 31, 23, 58, 0}));
    EXPECT_EQ(brief, (Lines{firstLaunch, "Session:1Played=13", "Session:2:Started=1"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2]["value"].is_number_integer()) << "minutes are whole numbers";
    EXPECT_EQ(file->dropped(), 0);
}

}  // namespace
}  // namespace test

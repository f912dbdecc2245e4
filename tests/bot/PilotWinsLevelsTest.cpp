// The pilot wins real levels through the in-process driver, with nothing but the stick (and
// the tutorial's starting tap): no `call` or `set` of game state is ever sent. Each case
// loads its level as the game would (the preferences pick the scene's layout), lets the
// pilot play within a game-time budget, and checks the level controller's victory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bot/Channel.h"
#include "bot/PlayLevel.h"
#include "tests/game/DriverFixture.h"

namespace test {
namespace {


struct LevelCase {
    const char* name;
    const char* scene;
    int layout;  ///< the "Level" key, 0..5; −1 for the tutorial, which has no layout choice
    double budget;  ///< game seconds
    /// Plays before the case counts as lost: after a loss the player goes again, the same level
    /// on the next random seed (1, 2, ...), as `chainbreak --bot` does. The first win passes.
    int tries = 1;
    /// Empty: the pilot must win. Otherwise why it cannot yet; the case is skipped, naming
    /// that, whenever it is not won (a win still passes).
    const char* notYet = "";
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << c.name; }

class PilotWinsLevels : public DriverFixture, public ::testing::WithParamInterface<LevelCase> {
protected:
    std::unique_ptr<bot::InProcessChannel> channel;

    void SetUp() override {
        DriverFixture::SetUp();
        channel = std::make_unique<bot::InProcessChannel>([this](const std::string& line) { return driver->HandleLine(line); });
    }
    void TearDown() override {
        channel.reset();
        DriverFixture::TearDown();
    }
};

TEST_P(PilotWinsLevels, WithTheStickAlone) {
    const LevelCase& c = GetParam();
    bot::PlayOptions options;
    options.maxGameSeconds = c.budget;
    std::string trace;
    options.log = [&](const std::string& line) { trace += line + "\n"; };
    options.logEveryDecision = std::getenv("CHAINBREAK_BOT_TRACE") && std::string(std::getenv("CHAINBREAK_BOT_TRACE")) == "all";
    // CHAINBREAK_BOT_SEED=N plays the first try on other random patrols (how narrowly a case
    // is won); the table itself runs on the launch's seed.
    const char* firstSeed = std::getenv("CHAINBREAK_BOT_SEED");
    // CHAINBREAK_BOT_TRIES=N gives every case N tries instead of its own (1: the first alone).
    const int tries = std::getenv("CHAINBREAK_BOT_TRIES") ? std::max(1, std::atoi(std::getenv("CHAINBREAK_BOT_TRIES"))) : c.tries;
    bot::PlayResult r;
    int tryNumber = 0;
    double wall = 0;
    for (; tryNumber < tries && !r.won; ++tryNumber) {
        if (c.layout >= 0) {
            // A player who has won the tutorial and every level before this one on his first
            // way through the worlds: "World" N and "Level" K name the scene and the layout,
            // the level number counts the levels won plus one, and the per-level tables (how
            // long a downed officer stays down: 25 s in World 1, 6 s at the end of World 7;
            // the boss levels) are read at the levels won.
            const int world = std::atoi(c.scene + std::strlen("World "));
            const int levelsWon = (world - 1) * 6 + c.layout;
            SetKey("FirstLoading", 1);
            SetKey("World", world);
            SetKey("Level", c.layout);
            SetKey("ProgressLevel", levelsWon + 1);
            SetKey("LengthDataPolice", levelsWon);
        }
        // Each try after a loss is the player's next go: the same level on the next seed.
        if (tryNumber > 0) Cmd("seed", {{"value", tryNumber}});
        else if (firstSeed) Cmd("seed", {{"value", std::atoi(firstSeed)}});
        Cmd("load", {{"scene", c.scene}});
        trace += fmt::format("try {}\n", tryNumber + 1);
        const auto wallStart = std::chrono::steady_clock::now();
        r = bot::PlayLevel(*channel, options);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    if (std::getenv("CHAINBREAK_BOT_TRACE")) std::cout << trace;

    if (!r.won && *c.notYet) GTEST_SKIP() << c.name << ": " << c.notYet << " (caught after " << r.gameSeconds << " s)";
    EXPECT_TRUE(r.won) << c.name << ": " << (r.lost ? "caught" : "out of time") << " after " << r.gameSeconds
                       << " s of game time in the last of " << tries << " tries, last: " << r.last << "\n" << trace;
    EXPECT_EQ(Get("MainGame", "MainGame", "Win"), r.won) << "the controller's own flag agrees";
    EXPECT_EQ(channel->sent("call"), 0);
    EXPECT_EQ(channel->sent("set"), 0);
    EXPECT_GT(channel->sent("joystick"), 0);
    EXPECT_TRUE(channel->failures().empty()) << channel->failures().front();
    RecordProperty("game_seconds", std::to_string(r.gameSeconds));
    RecordProperty("wall_seconds", std::to_string(wall));
    RecordProperty("tries", std::to_string(tryNumber));
    std::cout << c.name << ": " << (r.won ? "won" : "not won") << " in " << r.gameSeconds << " s of game time, try "
              << tryNumber << ", " << wall << " s wall, " << r.decisions << " decisions\n";
}

INSTANTIATE_TEST_SUITE_P(Levels, PilotWinsLevels,
                         ::testing::Values(LevelCase{"Tutorial", "Tutorial", -1, 60},
                                           LevelCase{"World1Layout1", "World 1", 0, 90},
                                           LevelCase{"World1Layout2", "World 1", 1, 90},
                                           LevelCase{"World1Layout3", "World 1", 2, 90},
                                           LevelCase{"World1Layout4", "World 1", 3, 90},
                                           LevelCase{"World1Layout5", "World 1", 4, 90},
                                           LevelCase{"World1Layout6", "World 1", 5, 90},
                                           // The first layout of worlds 2 to 6.
                                           LevelCase{"World2Layout1", "World 2", 0, 90},
                                           LevelCase{"World3Layout1", "World 3", 0, 90},
                                           LevelCase{"World4Layout1", "World 4", 0, 90},
                                           LevelCase{"World5Layout1", "World 5", 0, 90},
                                           LevelCase{"World6Layout1", "World 6", 0, 90, 8},
                                           // The fortress: five or six quicker officers, up again 8 to 6 s after a
                                           // knock-down; each layout is won within eight tries.
                                           LevelCase{"World7Layout1", "World 7", 0, 90, 8},
                                           LevelCase{"World7Layout2", "World 7", 1, 90, 8},
                                           LevelCase{"World7Layout3", "World 7", 2, 90, 8},
                                           LevelCase{"World7Layout4", "World 7", 3, 90, 8},
                                           LevelCase{"World7Layout5", "World 7", 4, 90, 8},
                                           LevelCase{"World7Layout6", "World 7", 5, 90, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test

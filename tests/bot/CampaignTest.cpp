// The whole campaign from a fresh store, as `chainbreak --bot --campaign` plays it (in-process,
// through the same entry point): the tutorial, then every layout of every world in order,
// a lost level played again up to eight times in a row, each retry in the next of the pilot's
// styles. The run must keep the campaign's
// order (a lost level again, a won one followed by the next, none skipped), stop only at the
// last level's win (status 0) or at a level lost eight times in a row (status 1), and close
// with the summary table. Without CHAINBREAK_CAMPAIGN_WORLDS it is cut after 10 tries; with
// CHAINBREAK_CAMPAIGN_WORLDS=N it plays on and every level of worlds 1 to N must be won
// (`ctest -L campaign` with it set to 7 is the long check of the content).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "app/BotRun.h"
#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "bot/Channel.h"
#include "bot/PilotStyles.h"
#include "bot/Session.h"
#include "level/MainGame.h"
#include "level/SceneNames.h"
#include "tests/bot/BotHost.h"
#include "tests/bot/BotLines.h"

namespace test {
namespace {

/// "Tutorial", then "World 1 layout 1" .. "World 7 layout 6".
std::vector<std::string> CampaignOrder() {
    std::vector<std::string> out{"Tutorial"};
    for (int w = level::kFirstWorld; w <= level::kLastWorld; ++w)
        for (int l = 1; l <= level::kLayoutsPerWorld; ++l) out.push_back(level::WorldSceneName(w) + " layout " + std::to_string(l));
    return out;
}

int WorldOf(const std::string& where) { return where == "Tutorial" ? 0 : std::atoi(where.c_str() + 6); }

TEST(CampaignTest, PlaysTheLevelsInOrderUntilTheLastWinOrALevelLostTooOften) {
    const char* env = std::getenv("CHAINBREAK_CAMPAIGN_WORLDS");
    const int worlds = env && *env ? std::atoi(env) : 0;
    ASSERT_TRUE(worlds >= 0 && worlds <= level::kLastWorld) << "CHAINBREAK_CAMPAIGN_WORLDS=" << env;
    app::LaunchOptions o;
    o.bot = true;
    o.botCampaign = true;
    o.botMaxTries = 8;
    // Without CHAINBREAK_CAMPAIGN_WORLDS the run is cut after a few levels' tries, enough to
    // see the order, the styles of the retries and the table (the whole campaign takes about
    // a minute).
    const int cap = worlds > 0 ? 0 : 10;
    o.botLevels = cap;
    app::GameHost host;
    ASSERT_TRUE(OpenBotHost(host));
    std::ostringstream out;
    const int status = app::RunBot(host, o, out);
    const std::string text = out.str();
    std::cout << text;

    const std::vector<std::string> order = CampaignOrder();
    std::size_t next = 0;  // index in `order` of the level to be won next
    const std::vector<bot::PilotStyle>& styles = bot::PilotStyles();
    int tries = 0, streak = 0;
    bool inSummary = false, summary = false;  // the table follows the level lines after an empty line
    for (const std::string& line : Lines(text)) {
        if (line.empty()) inSummary = true;
        if (inSummary) {
            summary = summary || line.rfind("all ", 0) == 0;  // its last row, the totals
            continue;
        }
        auto b = ParseBotLine(line);
        ASSERT_TRUE(b) << "not a level line: \"" << line << "\"";
        ASSERT_LT(next, order.size()) << "played on past the last level: " << line;
        ASSERT_EQ(b->where, order[next]) << "out of the campaign's order: " << line;
        ++tries;
        // Try k in a row at one level plays style (k − 1) mod n of the table, and says so.
        const std::string style = bot::StyleForTry(styles, streak + 1).name;
        EXPECT_NE(line.find("  (style " + style), std::string::npos) << "try " << streak + 1 << " should play style " << style << ": " << line;
        streak = b->won ? 0 : streak + 1;
        if (b->won) ++next;
    }
    ASSERT_GT(tries, 0) << text;
    EXPECT_TRUE(summary) << "no summary table:\n" << text;
    const std::string stoppedAt = next < order.size() ? order[next] : "";
    if (next == order.size()) {
        EXPECT_EQ(status, 0) << "every level was won";
    } else if (cap > 0 && tries == cap) {
        EXPECT_EQ(status, 1) << "cut short before the last win";
    } else {
        EXPECT_EQ(status, 1) << "stopped at " << stoppedAt << " without saying so";
        EXPECT_EQ(streak, o.botMaxTries) << "stopped at " << stoppedAt << " after " << streak << " losses in a row";
    }
    if (worlds > 0) {
        EXPECT_TRUE(next == order.size() || WorldOf(stoppedAt) > worlds)
            << "stopped at " << stoppedAt << ", lost " << streak << " times in a row";
    }
    std::cout << next << " of " << order.size() << " levels won in " << tries << " tries"
              << (stoppedAt.empty() ? std::string() : "; stopped at " + stoppedAt) << "\n";
    RecordProperty("levels_won", static_cast<int>(next));
    RecordProperty("tries", tries);
}

/// Hands every command on to the driver and keeps the values of the `seed` commands, in
/// order, with the number of `relaunch` commands that followed them.
class SeedRecorder final : public bot::Channel {
public:
    explicit SeedRecorder(bot::Channel& inner) : inner_(inner) {}
    nlohmann::json Send(const nlohmann::json& command) override {
        const std::string name = command.value("cmd", std::string());
        if (name == "seed") seeds.push_back(command.value("value", std::int64_t(-1)));
        if (name == "relaunch") ++relaunches;
        return inner_.Send(command);
    }
    std::vector<std::int64_t> seeds;
    int relaunches = 0;

private:
    bot::Channel& inner_;
};

// The driver's `relaunch` starts the random numbers again from the seed it holds: a retry
// after a time-out would replay the very try that timed out, and so would every later one
// (a level that times out once then cycles for ever between the same two tries). Each
// restart must play on with numbers of its own.
TEST(CampaignTest, EachRestartPlaysOnWithOtherRandomNumbers) {
    app::GameHost host;
    const std::uint64_t launchSeed = 7;
    ASSERT_TRUE(OpenBotHost(host, launchSeed));
    app::Driver driver(host, launchSeed);
    bot::InProcessChannel channel([&driver](const std::string& line) { return driver.HandleLine(line); });
    SeedRecorder recorder(channel);
    bot::SessionOptions o;
    o.maxLevels = 3;
    o.levelGameSeconds = 1;  // the tutorial takes longer: every level times out and restarts
    o.seed = launchSeed;
    std::vector<bot::LevelReport> levels;
    o.onLevel = [&levels](const bot::LevelReport& r) { levels.push_back(r); };
    const bot::SessionResult r = bot::RunSession(recorder, o);
    host.Close();
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(levels.size(), 3u);
    for (const bot::LevelReport& l : levels) EXPECT_TRUE(l.timedOut) << bot::FormatLevelLine(l);
    EXPECT_EQ(levels[2].attempt, 3) << "the same level, tried a third time";
    ASSERT_EQ(recorder.relaunches, 3);
    ASSERT_EQ(recorder.seeds.size(), 3u) << "one reseed before each relaunch";
    std::set<std::int64_t> distinct(recorder.seeds.begin(), recorder.seeds.end());
    distinct.insert(static_cast<std::int64_t>(launchSeed));
    EXPECT_EQ(distinct.size(), 4u) << "each restart's seed differs from the launch's and from the others'";
}

}  // namespace
}  // namespace test

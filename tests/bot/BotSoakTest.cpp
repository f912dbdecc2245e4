// The bot plays for minutes on end from a fresh store (CHAINBREAK_SOAK_SECONDS, default 170
// real seconds; in-process, through the same entry point `chainbreak --bot` runs, so a run
// of any length fits), and nothing a level leaves behind may pile up: each level's line gives the
// live objects and physics bodies as it begins, so every level played more than once (a lost
// level is played again, and the worlds wrap) must begin from the same counts, give or take
// a small margin for what a frame more or less of start-up spawns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "app/BotRun.h"
#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "level/MainGame.h"
#include "tests/bot/BotHost.h"
#include "tests/bot/BotLines.h"

namespace test {
namespace {

/// Growth allowed between two starts of the same level: 1% and a few besides.
long Margin(long first) { return 5 + first / 100; }

TEST(BotSoakTest, LevelsPlayedAgainBeginWithTheSameLiveObjectsAndBodies) {
    const char* env = std::getenv("CHAINBREAK_SOAK_SECONDS");
    app::LaunchOptions o;
    o.bot = true;
    o.botSeconds = env && *env ? std::atof(env) : 170;
    o.botLevelSeconds = 60;
    ASSERT_GT(o.botSeconds, 0) << "CHAINBREAK_SOAK_SECONDS=" << env;
    app::GameHost host;
    ASSERT_TRUE(OpenBotHost(host));
    std::ostringstream out;
    const int status = app::RunBot(host, o, out);
    const std::string text = out.str();
    ASSERT_EQ(status, 0) << text;
    std::cout << text;

    std::map<std::string, std::vector<BotLine>> byLevel;  // "World 1 layout 4" → its starts, in order
    int lines = 0, wins = 0;
    long rssFirst = 0, rssLast = 0;
    for (const std::string& line : Lines(text)) {
        auto b = ParseBotLine(line);
        ASSERT_TRUE(b) << "not a level line: \"" << line << "\"";
        byLevel[b->where].push_back(*b);
        rssFirst = lines == 0 ? b->rssKib : rssFirst;
        rssLast = b->rssKib;
        ++lines;
        wins += b->won;
    }
    ASSERT_GE(lines, 2) << text;
    int repeated = 0;
    for (const auto& [where, starts] : byLevel) {
        if (starts.size() < 2) continue;
        ++repeated;
        const BotLine& first = starts.front();
        for (const BotLine& later : starts) {
            EXPECT_LE(later.objects, first.objects + Margin(first.objects))
                << where << ": live objects at level " << later.level << " against level " << first.level;
            EXPECT_LE(later.bodies, first.bodies + Margin(first.bodies))
                << where << ": physics bodies at level " << later.level << " against level " << first.level;
        }
    }
    EXPECT_GT(repeated, 0) << "no level was played twice, so growth cannot be judged:\n" << text;
    RecordProperty("levels", lines);
    RecordProperty("wins", wins);
    RecordProperty("rss_first_kib", std::to_string(rssFirst));
    RecordProperty("rss_last_kib", std::to_string(rssLast));
    std::cout << lines << " levels, " << wins << " won, " << repeated << " played more than once; resident memory " << rssFirst
              << " KiB at the first level's start, " << rssLast << " KiB at the last's\n";
}

}  // namespace
}  // namespace test

// The bot plays for minutes on end from a fresh store (CHAINBREAK_SOAK_SECONDS, default 170
// real seconds), and nothing a level leaves behind may pile up: each level's line gives the
// live objects and physics bodies as it begins, so every level played more than once (a lost
// level is played again, and the worlds wrap) must begin from the same counts, give or take
// a small margin for what a frame more or less of start-up spawns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "tests/app/Subprocess.h"
#include "tests/bot/BotLines.h"

namespace test {
namespace {

/// Growth allowed between two starts of the same level: 1% and a few besides.
long Margin(long first) { return 5 + first / 100; }

TEST(BotSoakTest, LevelsPlayedAgainBeginWithTheSameLiveObjectsAndBodies) {
    const char* env = std::getenv("CHAINBREAK_SOAK_SECONDS");
    const std::string seconds = env && *env ? env : "170";
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "chainbreak-bot-soak.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix);
    ProcessResult r = RunProcess({CHAINBREAK_EXE, "--bot", "--seconds", seconds, "--level-seconds", "60", "--prefs", prefs.string()}, "");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix);
    ASSERT_EQ(r.status, 0) << r.err;
    std::cout << r.out;

    std::map<std::string, std::vector<BotLine>> byLevel;  // "World 1 layout 4" → its starts, in order
    int lines = 0, wins = 0;
    long rssFirst = 0, rssLast = 0;
    for (const std::string& line : Lines(r.out)) {
        auto b = ParseBotLine(line);
        ASSERT_TRUE(b) << "not a level line: \"" << line << "\"";
        byLevel[b->where].push_back(*b);
        rssFirst = lines == 0 ? b->rssKib : rssFirst;
        rssLast = b->rssKib;
        ++lines;
        wins += b->won;
    }
    ASSERT_GE(lines, 2) << r.out;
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
    EXPECT_GT(repeated, 0) << "no level was played twice, so growth cannot be judged:\n" << r.out;
    RecordProperty("levels", lines);
    RecordProperty("wins", wins);
    RecordProperty("rss_first_kib", std::to_string(rssFirst));
    RecordProperty("rss_last_kib", std::to_string(rssLast));
    std::cout << lines << " levels, " << wins << " won, " << repeated << " played more than once; resident memory " << rssFirst
              << " KiB at the first level's start, " << rssLast << " KiB at the last's\n";
}

}  // namespace
}  // namespace test

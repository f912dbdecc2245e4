// `chainbreak --bot` as a player would start it: from a fresh store it boots into the
// tutorial and plays on, one well-formed line per level, and stops where it was told; a bad
// bot flag is refused with a message naming it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/prefs/PreferencesStore.h"
#include "tests/app/Subprocess.h"
#include "tests/bot/BotLines.h"

namespace test {
namespace {

void RemoveStore(const std::filesystem::path& p) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + suffix);
}

TEST(BotCommandTest, PlaysTwoLevelsFromAFreshStoreAndSavesTheProgress) {
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "chainbreak-bot-two-levels.sqlite3";
    RemoveStore(prefs);
    ProcessResult r = RunProcess({CHAINBREAK_EXE, "--bot", "--levels", "2", "--prefs", prefs.string()}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<BotLine> levels;
    for (const std::string& line : lines) {
        auto parsed = ParseBotLine(line);
        ASSERT_TRUE(parsed) << "not a level line: \"" << line << "\"";
        levels.push_back(*parsed);
    }
    EXPECT_EQ(levels[0].level, 1);
    EXPECT_EQ(levels[1].level, 2);
    EXPECT_EQ(levels[0].where, "Tutorial") << "a fresh store starts with the tutorial";
    EXPECT_EQ(levels[1].where, levels[0].won ? "World 1 layout 1" : "Tutorial") << "a lost level is played again";
    for (const BotLine& b : levels) {
        EXPECT_GT(b.seconds, 0);
        EXPECT_GT(b.objects, 0);
        EXPECT_GT(b.bodies, 0);
        EXPECT_GT(b.rssKib, 0);
    }

    // The store holds what was won, as after a player's session.
    engine::PreferencesStore store;
    ASSERT_EQ(store.Open(prefs.string()).status, engine::PreferencesStore::OpenResult::Opened);
    const int wins = levels[0].won + levels[1].won;
    EXPECT_EQ(store.GetInt("FirstLoading"), levels[0].won ? 1 : 0);
    EXPECT_EQ(store.GetInt("ProgressLevel"), 1 + (levels[0].won ? wins - 1 : 0)) << "the tutorial does not count as a level";
    store.Close();
    RemoveStore(prefs);
}

struct BadFlag {
    const char* name;
    std::vector<std::string> args;
    const char* names;  ///< what the message must name
};

void PrintTo(const BadFlag& c, std::ostream* os) { *os << c.name; }

class BotFlagTest : public ::testing::TestWithParam<BadFlag> {};

TEST_P(BotFlagTest, IsRefusedWithOneLineNamingIt) {
    const BadFlag& c = GetParam();
    std::vector<std::string> argv{CHAINBREAK_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, "");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing was played: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BotFlagTest,
    ::testing::Values(BadFlag{"NoLevels", {"--bot", "--levels", "0"}, "--levels"},
                      BadFlag{"LevelsNotANumber", {"--bot", "--levels", "two"}, "--levels"},
                      BadFlag{"NegativeSeconds", {"--bot", "--seconds", "-5"}, "--seconds"},
                      BadFlag{"ZeroLevelSeconds", {"--bot", "--level-seconds", "0"}, "--level-seconds"},
                      BadFlag{"LevelsWithoutBot", {"--levels", "2"}, "--bot"},
                      BadFlag{"BotAndDrive", {"--bot", "--drive", "-"}, "--drive"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test

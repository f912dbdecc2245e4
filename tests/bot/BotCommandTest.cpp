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

// The sixth win in a row opens the bonus shop instead of the level-complete screen, and that
// screen's close button leads nowhere: the bot must not wait on it for ever, but start the
// game again, which goes on at the next level.
TEST(BotCommandTest, AScreenThatLeadsNowhereRestartsTheGameOnTheSameProgress) {
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "chainbreak-bot-dead-end.sqlite3";
    RemoveStore(prefs);
    const std::string setUp = R"({"cmd":"prefs.set","key":"FirstLoading","int":1}
{"cmd":"prefs.set","key":"World","int":1}
{"cmd":"prefs.set","key":"ProgressLevel","int":2}
{"cmd":"prefs.set","key":"BonusShop","int":5}
)";
    ASSERT_EQ(RunProcess({CHAINBREAK_EXE, "--drive", "-", "--prefs", prefs.string()}, setUp).status, 0);
    ProcessResult r = RunProcess({CHAINBREAK_EXE, "--bot", "--levels", "2", "--prefs", prefs.string()}, "");
    RemoveStore(prefs);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    auto first = ParseBotLine(lines[0]), second = ParseBotLine(lines[1]);
    ASSERT_TRUE(first && second) << r.out;
    EXPECT_EQ(first->where, "World 1 layout 1");
    if (!first->won) GTEST_SKIP() << "the pilot lost the level, so no bonus shop opened: " << lines[0];
    EXPECT_NE(lines[0].find("(restarted: no screen led on"), std::string::npos) << lines[0];
    EXPECT_EQ(second->where, "World 1 layout 2") << "the win was kept";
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
                      BadFlag{"BotAndDrive", {"--bot", "--drive", "-"}, "--drive"},
                      BadFlag{"CampaignWithoutBot", {"--campaign"}, "--bot"},
                      BadFlag{"CampaignWithLevels", {"--bot", "--campaign", "--levels", "3"}, "--levels"},
                      BadFlag{"CampaignWithSeconds", {"--bot", "--campaign", "--seconds", "60"}, "--seconds"},
                      BadFlag{"NoTries", {"--bot", "--campaign", "--max-tries", "0"}, "--max-tries"},
                      BadFlag{"TriesNotANumber", {"--bot", "--campaign", "--max-tries", "many"}, "--max-tries"},
                      BadFlag{"TriesWithoutCampaign", {"--bot", "--max-tries", "3"}, "--campaign"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test

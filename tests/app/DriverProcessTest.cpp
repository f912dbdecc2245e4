// The driver and the command line as separate processes: exit statuses, one reply per
// line, a clean quit that commits, and two runs of the same script agreeing exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferencesStore.h"
#include "tests/app/Subprocess.h"

namespace test {
namespace {

using nlohmann::json;

// The test below picks replies by position, so the order here matters. The blank line gets no
// reply, which puts garbage at index 1, the two hashes at 4 and 7, and nonsense at 8. Adding or
// moving a line means renumbering those checks.
const std::string kScript = R"({"cmd":"load","scene":"Boot"}
garbage

{"cmd":"prefs.set","key":"Runs","int":1}
{"cmd":"step","frames":30}
{"cmd":"hash"}
{"cmd":"set","path":"Main Camera","component":"Transform","field":"position","value":[1,2,3]}
{"cmd":"step","frames":5}
{"cmd":"hash"}
{"cmd":"nonsense"}
)";

std::vector<json> Replies(const std::string& out) {
    std::vector<json> replies;
    std::istringstream in(out);
    // With exceptions turned off, a line that is not JSON becomes a discarded value. It then fails
    // the is_object check in the test, which prints the whole output, instead of throwing from
    // here.
    for (std::string line; std::getline(in, line);) replies.push_back(json::parse(line, nullptr, false));
    return replies;
}

TEST(DriverProcessTest, RepliesOncePerLineAndRepeatsExactly) {
    std::filesystem::path prefs = std::filesystem::temp_directory_path() / "chainbreak-driver-process.sqlite3";
    // The first run starts without this file and the second opens what the first left. The script
    // sets Runs to 1 rather than adding to it, so the leftover value gives the second run nothing
    // different to say.
    std::filesystem::remove(prefs);
    auto run = [&] { return RunProcess({CHAINBREAK_EXE, "--drive", "-", "--seed", "4", "--prefs", prefs.string()}, kScript); };
    ProcessResult a = run();
    ProcessResult b = run();
    ASSERT_EQ(a.status, 0) << a.err;
    auto replies = Replies(a.out);
    // Fatal on a mismatch, because the checks below index the replies up to 8.
    ASSERT_EQ(replies.size(), 9u) << "one reply per non-blank line:\n" << a.out;
    for (const auto& r : replies) ASSERT_TRUE(r.is_object() && r.contains("ok")) << a.out;
    EXPECT_FALSE(replies[1]["ok"].get<bool>());
    EXPECT_FALSE(replies[8]["ok"].get<bool>());
    EXPECT_NE(replies[4]["hash"], replies[7]["hash"]);
    EXPECT_EQ(a.out, b.out) << "same script, same seed: same replies";

    // Opening the file here, after both children have exited, shows that the value reached the
    // disk and not just a child's memory.
    engine::PreferencesStore store;
    ASSERT_EQ(store.Open(prefs.string()).status, engine::PreferencesStore::OpenResult::Opened);
    EXPECT_EQ(store.GetInt("Runs"), 1);
    store.Close();
    // SQLite may keep -wal and -shm files beside the database. Removing one that does not exist is
    // not an error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix);
}

// One command line that must fail: args follow the program's path, and errContains may stand
// anywhere in standard error.
struct FlagCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string errContains;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CommandLineTest, ExitsAsDocumented) {
    const FlagCase& c = GetParam();
    std::vector<std::string> argv{CHAINBREAK_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Empty values replace the inherited ones, so NoDisplay finds no display on a desktop machine
    // either.
    ProcessResult r = RunProcess(argv, "", {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    // Status 2 goes with the cases whose flags are wrong in themselves. Counting newlines also
    // catches a message that lacks its final one.
    if (c.status == 2) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLineTest,
    ::testing::Values(FlagCase{"UnknownFlag", {"--bogus"}, 2, "--bogus"},
                      FlagCase{"BadSize", {"--size", "abc"}, 2, "--size"},
                      FlagCase{"BadSeed", {"--seed", "x"}, 2, "--seed"},
                      FlagCase{"HeadlessAndFullscreen", {"--headless", "--fullscreen"}, 2, "--fullscreen"},
                      FlagCase{"NoDisplay", {"--prefs", "/tmp/chainbreak-nodisplay.sqlite3"}, 1, "--headless"},
                      FlagCase{"MissingScript", {"--drive", "/nonexistent/script.jsonl"}, 1, "/nonexistent/script.jsonl"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, HelpAndVersionTellTheTruth) {
    ProcessResult help = RunProcess({CHAINBREAK_EXE, "--help"}, "");
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--windowed", "--fullscreen", "--size", "--prefs", "--seed", "--headless", "--drive", "--bot", "-v", "-q"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    ProcessResult version = RunProcess({CHAINBREAK_EXE, "--version"}, "");
    EXPECT_EQ(version.status, 0);
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("chainbreak ", 0), 0u);
}

TEST(ValidatorTest, ReportsBrokenContentAndPassesOurs) {
    ProcessResult ok = RunProcess({CHAINBREAK_VALIDATE_EXE, CHAINBREAK_SOURCE_CONTENT}, "");
    EXPECT_EQ(ok.status, 0) << ok.err;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "chainbreak-validate-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    // Two unrelated faults: Gone is listed without a file, and Main holds a component of an
    // unknown type. Both must be in one report, so the validator may not stop at the first.
    std::ofstream(dir / "project.json") << R"({"scenes": ["Main", "Gone"]})";
    std::ofstream(dir / "scenes/Main.json") << R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})";
    ProcessResult bad = RunProcess({CHAINBREAK_VALIDATE_EXE, dir.string()}, "");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("scenes/Main.json: A: Nope: unknown component \"Nope\""), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("project.json: -: scenes: no file scenes/Gone.json"), std::string::npos) << bad.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace test

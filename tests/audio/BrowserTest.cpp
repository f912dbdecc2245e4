// Opening web pages: which addresses are accepted, that they are recorded, and that the
// real launcher hands the address over as one literal argument, never through a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/browser/DesktopBrowser.h"
#include "platform/browser/RecordingBrowser.h"

namespace {

namespace fs = std::filesystem;

struct AddressCase {
    const char* name;
    // A std::string and not a C string, so that the nul_byte case can hold a zero byte inside the
    // address.
    std::string url;
    bool accepted;
};

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, OnlyHttpAndHttpsAddressesAreOpenedAndRecorded) {
    const AddressCase& c = GetParam();
    platform::RecordingBrowser b;
    EXPECT_EQ(b.Open(c.url), c.accepted) << platform::WhyNotWebAddress(c.url);
    // A refused address must leave no trace: it neither counts as a launch nor appears among the
    // opened ones.
    EXPECT_EQ(b.launches, c.accepted ? 1 : 0);
    // The record keeps the address exactly as given; the one in capitals, for instance, is not
    // turned into lower case.
    if (c.accepted) EXPECT_EQ(b.opened(), std::vector<std::string>{c.url});
    else EXPECT_TRUE(b.opened().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Browser, AddressTest,
    ::testing::Values(AddressCase{"https", "https://example.com/privacy", true},
                      AddressCase{"http_with_query", "http://example.com/p?a=1&b=2#top", true},
                      AddressCase{"scheme_in_capitals", "HTTPS://EXAMPLE.COM", true},
                      AddressCase{"shell_characters_are_just_characters", "https://example.com/;$(id)|`id`&x='\"<>", true},
                      AddressCase{"file", "file:///etc/passwd", false},
                      AddressCase{"javascript", "javascript:alert(1)", false},
                      AddressCase{"ftp", "ftp://example.com/", false},
                      AddressCase{"mailto", "mailto:someone@example.com", false},
                      AddressCase{"no_scheme", "example.com", false},
                      AddressCase{"one_slash", "http:/example.com", false},
                      AddressCase{"option_like", "--help https://example.com", false},
                      AddressCase{"empty", "", false},
                      AddressCase{"no_host", "https://", false},
                      AddressCase{"path_without_host", "https:///etc/passwd", false},
                      AddressCase{"leading_space", " https://example.com", false},
                      AddressCase{"inner_space", "https://example.com/a b", false},
                      AddressCase{"newline", "https://example.com/\nrm", false},
                      AddressCase{"nul_byte", std::string("https://example.com/\0x", 21), false},
                      AddressCase{"too_long", "https://example.com/" + std::string(3000, 'a'), false}),
    [](const ::testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.name); });

/// A stand-in for xdg-open that writes its argument count and first argument to a file.
class LauncherTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path script;
    void SetUp() override {
        // mkdtemp writes the unique ending over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/chainbreak-browser-XXXXXX";
        dir = mkdtemp(tmpl);
        script = dir / "open";
        // The script writes the count, a newline and the first argument to a temporary name and
        // renames it only when done, so Output cannot read a half-written file. The stream is a
        // temporary that closes at the end of this statement, before the script is made executable
        // and run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" > \"$0.tmp\"\n"
                                 "printf '%s' \"$1\" >> \"$0.tmp\"\n"
                                 "mv \"$0.tmp\" \"$0.out\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir); }
    /// What the stand-in wrote, waiting for it up to two seconds.
    std::string Output() {
        fs::path out = dir / "open.out";
        // The launched program runs on its own and may finish after Open has returned, hence the
        // polling: 200 tries of 10 ms make the two seconds. If the file never appears, the result
        // is an empty string.
        for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::stringstream s;
        s << std::ifstream(out).rdbuf();
        return s.str();
    }
};

// A shell would expand ${IFS} to white space, which lets the touch commands work without a literal
// space, a character that the address check refuses.
TEST_F(LauncherTest, TheAddressReachesTheProgramAsOneLiteralArgument) {
    // Would create files if any shell ever read the address.
    const std::string url = "https://example.com/?q=1;touch${IFS}" + (dir / "semicolon").string() + "&x=$(touch${IFS}" +
                            (dir / "dollar").string() + ")|`touch${IFS}" + (dir / "backtick").string() + "`'\"*";
    platform::DesktopBrowser b(script.string());
    ASSERT_TRUE(b.Open(url));
    // The leading 1 is the argument count. An address split at any point would raise the count or
    // shorten the text after it.
    EXPECT_EQ(Output(), "1\n" + url);
    for (const char* f : {"semicolon", "dollar", "backtick"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
    EXPECT_EQ(b.opened(), std::vector<std::string>{url});
}

TEST_F(LauncherTest, AMissingLauncherFailsButTheRequestIsRecorded) {
    platform::DesktopBrowser b((dir / "no-such-program").string());
    // Open reports whether the program could be started, while the record depends only on the
    // address being accepted.
    EXPECT_FALSE(b.Open("https://example.com/"));
    EXPECT_EQ(b.opened(), std::vector<std::string>{"https://example.com/"});
}

TEST_F(LauncherTest, ARefusedAddressStartsNothing) {
    platform::DesktopBrowser b(script.string());
    EXPECT_FALSE(b.Open("file:///etc/passwd"));
    // A wrongly started script would need a moment to write its file; checking at once could pass
    // even though it was running.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "open.out"));
}

TEST(BrowserChoice, TheGameUsesTheInstalledBrowserUntilItIsRemoved) {
    platform::RecordingBrowser double_;
    platform::SetBrowser(&double_);
    EXPECT_EQ(&platform::TheBrowser(), &double_);
    // The browser is installed by plain pointer to a local object, so it has to be taken out again
    // before that object goes out of scope. Passing null does this, and TheBrowser then returns a
    // different one.
    platform::SetBrowser(nullptr);
    EXPECT_NE(&platform::TheBrowser(), &double_);
}

}  // namespace

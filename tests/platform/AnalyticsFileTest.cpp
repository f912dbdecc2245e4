// The desktop analytics services and where their events go: the entry shapes, the local
// JSON-lines file (readable back, on disk at once, folders made, never fatal), its default
// place, and the recording double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "platform/analytics/EventRecorder.h"
#include "platform/analytics/JsonlEventFile.h"
#include "platform/analytics/LocalAnalytics.h"
#include "platform/analytics/LocalSocial.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ProgressionStatus;

// Opens the file anew on each call, so it sees what has reached the file and not what a writer
// still buffers. A file that can't be opened gives no lines, and an unfinished last line still
// counts.
std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// Collects the log lines written while it lives.
class LogCapture {
public:
    // The old default logger is kept before being replaced. Code that logs through spdlog's
    // default logger writes to text_ from here on, so create the capture before the object under
    // test.
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    }
    // Restores the logger while text_ is still alive: members are destroyed after this body, so
    // the default logger never points at a dead stream.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(text_.str());
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream text_;
};

// Each test gets its own new folder, so files from one test can't reach another.
class AnalyticsFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char tmpl[] = "/tmp/chainbreak-analytics-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Pairs one service call with the entry it must produce. The entry has no time, since that is
// added only on the way to the file.
struct Sent {
    const char* name;
    // Takes both services so that a row can use either; the unused one is left unnamed.
    std::function<void(platform::LocalAnalytics&, platform::LocalSocial&)> send;
    json entry;
};
void PrintTo(const Sent& s, std::ostream* os) { *os << s.name; }

// One table feeds both the recorder test and the file test, so a new shape added here is checked
// in both. NaN has no JSON form, so that row expects an entry without a value.
const std::vector<Sent>& EveryShape() {
    static const std::vector<Sent> cases = {
        {"DesignWithoutValue", [](auto& a, auto&) { a.DesignEvent("Clicked:Revive"); },
         {{"service", "analytics"}, {"kind", "design"}, {"name", "Clicked:Revive"}}},
        {"DesignWholeValue", [](auto& a, auto&) { a.DesignEvent("Session:3:Started", -1439); },
         {{"service", "analytics"}, {"kind", "design"}, {"name", "Session:3:Started"}, {"value", -1439}}},
        {"DesignFractionValue", [](auto& a, auto&) { a.DesignEvent("Levels:Duration:4", 12.5); },
         {{"service", "analytics"}, {"kind", "design"}, {"name", "Levels:Duration:4"}, {"value", 12.5}}},
        {"DesignValueNotANumber", [](auto& a, auto&) { a.DesignEvent("Broken", std::nan("")); },
         {{"service", "analytics"}, {"kind", "design"}, {"name", "Broken"}}},
        {"ProgressionStart", [](auto& a, auto&) { a.ProgressionEvent(ProgressionStatus::Start, "Level12"); },
         {{"service", "analytics"}, {"kind", "progression"}, {"status", "start"}, {"name", "Level12"}}},
        {"ProgressionComplete", [](auto& a, auto&) { a.ProgressionEvent(ProgressionStatus::Complete, "Tutorial Level"); },
         {{"service", "analytics"}, {"kind", "progression"}, {"status", "complete"}, {"name", "Tutorial Level"}}},
        {"ProgressionFail", [](auto& a, auto&) { a.ProgressionEvent(ProgressionStatus::Fail, "Level7"); },
         {{"service", "analytics"}, {"kind", "progression"}, {"status", "fail"}, {"name", "Level7"}}},
        {"AppEventWithoutParams", [](auto&, auto& s) { s.LogAppEvent("GameLaunched"); },
         {{"service", "social"}, {"name", "GameLaunched"}, {"params", json::object()}}},
        {"AppEventIntParam", [](auto&, auto& s) { s.LogAppEvent("LevelStart", {{"LevelID", 12}}); },
         {{"service", "social"}, {"name", "LevelStart"}, {"params", {{"LevelID", 12}}}}},
        {"AppEventStringParam", [](auto&, auto& s) { s.LogAppEvent("RewardedTaken", {{"RewardedName", "Revive"}}); },
         {{"service", "social"}, {"name", "RewardedTaken"}, {"params", {{"RewardedName", "Revive"}}}}},
        {"AppLaunch", [](auto&, auto& s) { s.ActivateApp(); },
         {{"service", "social"}, {"name", "AppActivated"}, {"params", json::object()}}},
    };
    return cases;
}

class EntryShapes : public ::testing::TestWithParam<Sent> {};

TEST_P(EntryShapes, AreTheDriversShapes) {
    platform::EventRecorder rec;
    platform::LocalAnalytics analytics(rec);
    platform::LocalSocial social(rec);
    GetParam().send(analytics, social);
    // Asserted before indexing, and it also proves that a call makes exactly one entry.
    ASSERT_EQ(rec.entries().size(), 1u);
    EXPECT_EQ(rec.entries()[0], GetParam().entry) << rec.entries()[0].dump();
    // The json library treats 12 and 12.0 as equal, so the comparison above would pass for either.
    // The dumped text tells them apart.
    EXPECT_EQ(rec.entries()[0].dump(), GetParam().entry.dump()) << "integers stay integers";
}

INSTANTIATE_TEST_SUITE_P(All, EntryShapes, ::testing::ValuesIn(EveryShape()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsFileTest, EveryEventIsOneReadableLineOnDiskAtOnce) {
    fs::path file = dir / "state" / "chainbreak" / "analytics.jsonl";  // no folder exists yet
    platform::JsonlEventFile sink(file);
    platform::LocalAnalytics analytics(sink);
    platform::LocalSocial social(sink);
    // UTC time with milliseconds and a closing Z, matched in full by regex_match.
    const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    std::size_t n = 0;
    for (const Sent& s : EveryShape()) {
        s.send(analytics, social);
        auto lines = Lines(file);  // read while the sink is still open: nothing waits in a buffer
        // The count goes up by one per event, so a late, doubled or missing line fails at the
        // event that caused it.
        ASSERT_EQ(lines.size(), ++n) << s.name;
        // With exceptions off, bad text gives a discarded value, and the assertion below can print
        // the line.
        json back = json::parse(lines.back(), nullptr, false);
        ASSERT_TRUE(back.is_object()) << lines.back();
        ASSERT_TRUE(back.contains("time") && back["time"].is_string()) << lines.back();
        EXPECT_TRUE(std::regex_match(back["time"].get<std::string>(), utc)) << back["time"];
        // The time differs on every run; with it removed, the rest must equal the entry exactly.
        back.erase("time");
        EXPECT_EQ(back, s.entry) << s.name;
    }
    EXPECT_EQ(sink.dropped(), 0);
    // Only the owner may read and write the file. The mask drops special bits that are not part of
    // the access rights.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AnalyticsFileTest, TextThatIsNotUtf8IsWrittenNotThrown) {
    fs::path file = dir / "analytics.jsonl";
    platform::JsonlEventFile sink(file);
    platform::LocalSocial social(sink);
    // The byte ff never occurs in UTF-8, and c3 needs a continuation byte that the letter v is
    // not. By default the json library throws when it dumps such text.
    social.LogAppEvent("Bad\xff", {{"RewardedName", std::string("Re\xc3vive")}});
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 1u);
    json back = json::parse(lines[0], nullptr, false);
    ASSERT_FALSE(back.is_discarded()) << lines[0];
    // The bad byte becomes the replacement character U+FFFD, which takes three bytes in UTF-8.
    EXPECT_EQ(back["name"], "Bad\xef\xbf\xbd");
}

TEST_F(AnalyticsFileTest, ALastLineCutShortByACrashCostsOnlyThatLine) {
    fs::path file = dir / "analytics.jsonl";
    // The second line has no newline, like a write that stopped halfway. The temporary stream
    // closes at the end of the statement, so the file is complete before the sink opens it.
    std::ofstream(file) << R"({"service":"analytics","kind":"design","name":"Old"})" << "\n" << R"({"service":"anal)";
    {
        platform::JsonlEventFile sink(file);
        platform::LocalAnalytics(sink).DesignEvent("New", 1);
    }
    auto lines = Lines(file);
    // Three lines mean the sink ended the broken line before writing. Had it simply appended, the
    // new event would have been glued to the fragment and lost with it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[0])["name"], "Old");
    EXPECT_TRUE(json::parse(lines[1], nullptr, false).is_discarded());
    EXPECT_EQ(json::parse(lines[2])["name"], "New");
}

TEST_F(AnalyticsFileTest, AnUnwritablePlaceIsLoggedOnceAndNeverStopsTheGame) {
    // A plain file in place of a folder makes creating anything below it fail, whatever rights the
    // user has.
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    fs::path file = dir / "blocker" / "chainbreak" / "analytics.jsonl";
    // Set up before the sink so that a message logged while it is being built would be counted
    // too.
    LogCapture log;
    platform::JsonlEventFile sink(file);
    platform::LocalAnalytics analytics(sink);
    for (int i = 0; i < 3; ++i) analytics.DesignEvent("Clicked:Restart");
    EXPECT_EQ(sink.dropped(), 3);
    auto lines = log.lines();
    // Three events were lost but one message is logged, and it names the path.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];

    // Once the place can be written, events go through again with no more log lines.
    fs::remove(dir / "blocker");
    analytics.DesignEvent("Clicked:Play_AfterPause");
    // One line and not four: the three dropped events are not kept for later.
    EXPECT_EQ(Lines(file).size(), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

// A row sets XDG_STATE_HOME and gives the path expected from it.
struct PathCase {
    const char* name;
    // An empty optional unsets the variable, while an empty string sets it to nothing; both cases
    // occur in the rows.
    std::optional<std::string> xdgStateHome;
    std::string expected;  ///< under HOME=/home/player
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// The environment belongs to the whole process, so the old values are saved and put back for the
// tests that follow.
class DefaultPlace : public ::testing::TestWithParam<PathCase> {
protected:
    std::optional<std::string> savedHome, savedXdg;
    // Copies the value, because the pointer from getenv may not survive a later setenv.
    static std::optional<std::string> Env(const char* k) {
        const char* v = std::getenv(k);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    // Restores a variable that was missing by unsetting it, not by leaving it empty.
    static void Put(const char* k, const std::optional<std::string>& v) {
        if (v) ::setenv(k, v->c_str(), 1);
        else ::unsetenv(k);
    }
    void SetUp() override {
        savedHome = Env("HOME");
        savedXdg = Env("XDG_STATE_HOME");
    }
    void TearDown() override {
        Put("HOME", savedHome);
        Put("XDG_STATE_HOME", savedXdg);
    }
};

TEST_P(DefaultPlace, FollowsTheXdgRule) {
    Put("HOME", "/home/player");
    Put("XDG_STATE_HOME", GetParam().xdgStateHome);
    EXPECT_EQ(platform::JsonlEventFile::DefaultPath("chainbreak"), fs::path(GetParam().expected));
}

// Only an absolute XDG_STATE_HOME is used. Unset, empty and relative values fall back to
// .local/state under HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPlace,
    ::testing::Values(PathCase{"StateHomeSet", "/data/state", "/data/state/chainbreak/analytics.jsonl"},
                      PathCase{"StateHomeUnset", std::nullopt, "/home/player/.local/state/chainbreak/analytics.jsonl"},
                      PathCase{"StateHomeEmpty", "", "/home/player/.local/state/chainbreak/analytics.jsonl"},
                      PathCase{"StateHomeRelative", "state", "/home/player/.local/state/chainbreak/analytics.jsonl"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventRecorderTest, DrainsOldestFirstAndForgets) {
    platform::EventRecorder rec;
    platform::LocalAnalytics analytics(rec);
    analytics.DesignEvent("A");
    analytics.DesignEvent("B", 2);
    auto first = rec.Drain();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["name"], "A");
    EXPECT_EQ(first[1]["name"], "B");
    // The first Drain took both entries, so the second finds none, and the event sent afterwards
    // comes alone.
    EXPECT_TRUE(rec.Drain().empty());
    analytics.DesignEvent("C");
    EXPECT_EQ(rec.Drain().size(), 1u);
}

// ---- the social SDK's start ----

TEST(LocalSocialTest, StartsAtTheNextPumpAndNeverHidesTheGame) {
    for (bool fail : {false, true}) {
        platform::EventRecorder rec;
        platform::LocalSocial social(rec, {.failInit = fail});
        int initialisedCalls = 0, hiddenOrShownCalls = 0;
        bool initialisedSeen = false;
        // The callback reads IsInitialized while it runs, so the result of the start must be
        // stored before the callback is called.
        social.Init([&] { ++initialisedCalls; initialisedSeen = social.IsInitialized(); }, [&](bool) { ++hiddenOrShownCalls; });
        EXPECT_EQ(initialisedCalls, 0) << "never from inside Init";
        // Ten pumps and a single call show that the start is reported once, not on each frame.
        for (int frame = 0; frame < 10; ++frame) social.Pump();
        EXPECT_EQ(initialisedCalls, 1) << "fail " << fail;
        EXPECT_EQ(initialisedSeen, !fail) << "a failed start still calls back, uninitialised";
        EXPECT_EQ(social.IsInitialized(), !fail);
        EXPECT_EQ(hiddenOrShownCalls, 0);
        social.NewLaunch();
        EXPECT_FALSE(social.IsInitialized());
    }
}

}  // namespace
}  // namespace test

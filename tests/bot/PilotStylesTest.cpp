// The pilot's play styles: which style a try at a level gets, and the table itself. With
// CHAINBREAK_STYLE_SWEEP set, the hard levels are also played once per style and seed, to
// measure which styles win what (how the table was chosen):
//   CHAINBREAK_STYLE_SWEEP=table                     the session's own table
//   CHAINBREAK_STYLE_SWEEP="wide:spinRadius=3.4;flee:spinDistance=0"   styles of one's own
//   CHAINBREAK_STYLE_SEEDS=N                         seeds 0 to N − 1 (default 6)
// Each play prints "sweep <level> <style> seed <n> won|lost|time <game s>" (CHAINBREAK_BOT_TRACE
// also prints the pilot's intents).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "bot/Channel.h"
#include "bot/PilotStyles.h"
#include "bot/PlayLevel.h"
#include "level/MainGame.h"

namespace test {
namespace {

using nlohmann::json;

// StyleIndexForTry counts tries from 1, so the index is (try − 1) modulo the table's size. Try 5
// of a table of 4 gives 4 mod 4 = 0, and try 8 of a table of 3 gives 7 mod 3 = 1.
TEST(PilotStylesTest, TryKPlaysStyleKMinusOneModuloTheTableAndWrapsRound) {
    struct Case {
        int attempt;
        std::size_t count, index;
    };
    for (const Case& c : {Case{1, 4, 0}, Case{2, 4, 1}, Case{4, 4, 3}, Case{5, 4, 0}, Case{9, 4, 0}, Case{8, 3, 1},
                          Case{1, 1, 0}, Case{7, 1, 0},
                          // Nothing to choose from, or no try yet: the first.
                          Case{3, 0, 0}, Case{0, 4, 0}, Case{-2, 4, 0}})
        EXPECT_EQ(bot::StyleIndexForTry(c.attempt, c.count), c.index) << "try " << c.attempt << " of a table of " << c.count;
    const auto& styles = bot::PilotStyles();
    // A fatal check, because front() on an empty vector is undefined.
    ASSERT_FALSE(styles.empty());
    // Addresses are compared, not contents, so StyleForTry has to return an element of the very
    // table it was given; an equal copy would not pass.
    EXPECT_EQ(&bot::StyleForTry(styles, 1), &styles.front());
    EXPECT_EQ(&bot::StyleForTry(styles, static_cast<int>(styles.size()) + 1), &styles.front()) << "wraps round";
}

// The first try plays as the pilot always has; the other styles each differ from it and
// from one another (a repeated style wastes a try), and their names, shown on each try's
// line, are single distinct words.
TEST(PilotStylesTest, TheTableStartsWithTheDefaultsAndHoldsDistinctStyles) {
    const auto& styles = bot::PilotStyles();
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.front().name, "default");
    const bot::PilotSettings defaults;
    // Bytes are compared instead of named fields, so a float added to PilotSettings is covered
    // with no change here. A member whose equal values can differ in their bytes, such as a
    // string, would not suit this comparison.
    EXPECT_EQ(std::memcmp(&styles.front().settings, &defaults, sizeof(bot::PilotSettings)), 0)
        << "the first style is the pilot's defaults";
    // Zero means "no pace of its own": the sweep below overrides PlayOptions::framesPerDecision
    // only for a value above zero.
    EXPECT_EQ(styles.front().framesPerDecision, 0) << "... at the session's own pace";
    std::set<std::string> names;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_TRUE(names.insert(styles[i].name).second) << "two styles named " << styles[i].name;
        EXPECT_FALSE(styles[i].name.empty());
        // The sweep's output lines separate their columns by spaces and its variable separates
        // styles by semicolons, so a name holding either would be split in two.
        EXPECT_EQ(styles[i].name.find_first_of(" ();"), std::string::npos) << styles[i].name;
        // Comparing only with earlier entries takes each pair once and never a style with itself;
        // four styles make six comparisons. Two styles may share all their settings if their pace
        // differs.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(std::memcmp(&styles[i].settings, &styles[j].settings, sizeof(bot::PilotSettings)) != 0 ||
                        styles[i].framesPerDecision != styles[j].framesPerDecision)
                << styles[i].name << " plays as " << styles[j].name;
    }
}

// --- the sweep (only with CHAINBREAK_STYLE_SWEEP) ---

/// The settings a sweep may change, by name.
const std::map<std::string, float bot::PilotSettings::*>& Fields() {
    using S = bot::PilotSettings;
    // Each entry is a pointer to a float member, so ParseStyles can set a field from its name
    // without a branch for each. The integer framesPerDecision does not fit this type and belongs
    // to PilotStyle, which is why ParseStyles handles "frames" by itself. The map is static
    // because the function returns a reference to it.
    static const std::map<std::string, float S::*> kFields = {
        {"keepFromOfficer", &S::keepFromOfficer}, {"hug", &S::hug},
        {"fleeDistance", &S::fleeDistance},       {"safeDistance", &S::safeDistance},
        {"viewAhead", &S::viewAhead},             {"viewHalf", &S::viewHalf},
        {"spinDistance", &S::spinDistance},       {"spinRadius", &S::spinRadius},
        {"spinGiveUp", &S::spinGiveUp},           {"spinLookAhead", &S::spinLookAhead},
        {"spinRoom", &S::spinRoom},               {"crampedSeconds", &S::crampedSeconds},
        {"slowBall", &S::slowBall},               {"retreatSeconds", &S::retreatSeconds},
        {"stuckSeconds", &S::stuckSeconds},       {"detourSeconds", &S::detourSeconds},
        {"officerGiveUpSeconds", &S::officerGiveUpSeconds}, {"runUp", &S::runUp},
    };
    return kFields;
}

/// "name:field=value,field=value;name2:..." or "table".
std::vector<bot::PilotStyle> ParseStyles(const std::string& wanted) {
    // The value "1" works as a plain switch: it also selects the session's table.
    if (wanted == "table" || wanted == "1") return bot::PilotStyles();
    std::vector<bot::PilotStyle> out;
    std::istringstream in(wanted);
    for (std::string item; std::getline(in, item, ';');) {
        // A trailing or doubled semicolon yields an empty item, which would otherwise become a
        // style without a name.
        if (item.empty()) continue;
        // A new style for each item keeps one item's fields from carrying over to the next.
        // Whatever the item does not mention stays at its initial value.
        bot::PilotStyle style;
        const auto colon = item.find(':');
        // Without a colon, find gives npos and substr takes the whole item, so a bare "flee" is a
        // style of that name with nothing changed.
        style.name = item.substr(0, colon);
        if (colon != std::string::npos) {
            std::istringstream fields(item.substr(colon + 1));
            for (std::string f; std::getline(fields, f, ',');) {
                const auto eq = f.find('=');
                // The test of eq sends a bare "frames" without a value on to the error below
                // instead of into std::stoi.
                if (f.substr(0, eq) == "frames" && eq != std::string::npos) {
                    style.framesPerDecision = std::stoi(f.substr(eq + 1));
                    continue;
                }
                const auto it = Fields().find(f.substr(0, eq));
                // A bare field name such as "hug" is found in the map, so the missing "=" has to
                // be tested as well; npos + 1 wraps to 0, and the name itself would then be parsed
                // as the number.
                if (eq == std::string::npos || it == Fields().end()) {
                    // ADD_FAILURE records the failure without returning, so the remaining fields
                    // and styles are still read and played, but the test ends as failed.
                    ADD_FAILURE() << "CHAINBREAK_STYLE_SWEEP: \"" << f << "\" in style " << style.name << " is not field=value";
                    continue;
                }
                style.settings.*(it->second) = std::stof(f.substr(eq + 1));
            }
        }
        out.push_back(style);
    }
    return out;
}

// Worlds count from 1 and layouts from 0, while the names count both from 1: World7Layout6 is {7,
// 5}.
struct HardLevel {
    const char* name;
    int world, layout;  ///< layout: the "Level" key, 0..5
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const HardLevel& c) { return os << c.name; }

class StyleSweep : public ::testing::TestWithParam<HardLevel> {};

TEST_P(StyleSweep, PlaysEachStyleOnEachSeed) {
    const char* wanted = std::getenv("CHAINBREAK_STYLE_SWEEP");
    // Unset and empty are treated alike, and the skip comes before the host is opened, so an
    // ordinary test run pays nothing for the sweep.
    if (!wanted || !*wanted) GTEST_SKIP() << "set CHAINBREAK_STYLE_SWEEP to sweep the styles";
    const int seeds = std::getenv("CHAINBREAK_STYLE_SEEDS") ? std::atoi(std::getenv("CHAINBREAK_STYLE_SEEDS")) : 6;
    const HardLevel& c = GetParam();
    // This is a static of MainGame, so it stays off for the rest of the process, not just for this
    // test.
    level::MainGame::DevShortcuts = false;
    app::GameHost host;
    ASSERT_TRUE(host.Open(app::ResolveContentDir(""), "", true).ok);
    ASSERT_TRUE(host.Launch(0).ok());
    app::Driver driver(host, 0);
    // The channel feeds the same driver as cmd below, so the pilot plays in the world those
    // commands prepared. The lambda holds the driver by reference, so the driver is declared first
    // and outlives the channel.
    bot::InProcessChannel channel([&driver](const std::string& line) { return driver.HandleLine(line); });
    // ASSERT_TRUE returns from this lambda only: a refused command is recorded as a failure, but
    // the sweep goes on.
    auto cmd = [&driver](const json& j) {
        const json reply = driver.HandleLine(j.dump());
        ASSERT_TRUE(reply.value("ok", false)) << j.dump() << " -> " << reply.dump();
    };
    for (const bot::PilotStyle& style : ParseStyles(wanted)) {
        int wins = 0;
        for (int seed = 0; seed < seeds; ++seed) {
            // The keys of a player reaching the level on his first pass through the worlds.
            const int levelsWon = (c.world - 1) * 6 + c.layout;
            // The level three of World 4 has layout 2, so levelsWon is 3 × 6 + 2 = 20 and
            // ProgressLevel is 21. Only the first pair spells out its type; the list's element
            // type is deduced from it and the others convert. All the keys are written again
            // before each play because every play shares one host.
            for (auto [key, v] : {std::pair<const char*, int>{"FirstLoading", 1}, {"World", c.world}, {"Level", c.layout},
                                  {"ProgressLevel", levelsWon + 1}, {"LengthDataPolice", levelsWon}})
                cmd({{"cmd", "prefs.set"}, {"key", key}, {"int", v}});
            // Seeding comes before the load, so random draws made while the scene loads follow the
            // seed too.
            cmd({{"cmd", "seed"}, {"value", seed}});
            cmd({{"cmd", "load"}, {"scene", fmt::format("World {}", c.world)}});
            // The options are built anew for each play, so one style's pace cannot leak into a
            // later style that leaves it at 0.
            bot::PlayOptions options;
            options.maxGameSeconds = 120;
            options.pilot = style.settings;
            if (style.framesPerDecision > 0) options.framesPerDecision = style.framesPerDecision;
            if (std::getenv("CHAINBREAK_BOT_TRACE")) options.log = [](const std::string& line) { std::cout << line << "\n"; };
            const bot::PlayResult r = bot::PlayLevel(channel, options);
            wins += r.won;
            // A play that is neither won nor lost is printed as "time". Flushing shows each result
            // at once, and keeps it if a long sweep is stopped.
            std::cout << fmt::format("sweep {} {} seed {} {} {:.1f}\n", c.name, style.name, seed,
                                     r.won ? "won" : r.lost ? "lost" : "time", r.gameSeconds)
                      << std::flush;
        }
        std::cout << fmt::format("sweep-total {} {} {}/{}\n", c.name, style.name, wins, seeds) << std::flush;
    }
    host.Close();
}

// The last argument turns each case's name into the test's suffix, which GoogleTest requires to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(HardLevels, StyleSweep,
                         ::testing::Values(HardLevel{"World1Layout5", 1, 4}, HardLevel{"World1Layout6", 1, 5},
                                           HardLevel{"World4Layout3", 4, 2}, HardLevel{"World4Layout6", 4, 5},
                                           HardLevel{"World5Layout3", 5, 2}, HardLevel{"World6Layout1", 6, 0},
                                           HardLevel{"World6Layout2", 6, 1},
                                           HardLevel{"World6Layout4", 6, 3}, HardLevel{"World7Layout1", 7, 0},
                                           HardLevel{"World7Layout2", 7, 1}, HardLevel{"World7Layout3", 7, 2},
                                           HardLevel{"World7Layout4", 7, 3}, HardLevel{"World7Layout5", 7, 4},
                                           HardLevel{"World7Layout6", 7, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test

/*
 * Turns the arguments into LaunchOptions, or into an exit status when the process should stop at
 * once. The parser checks single values through the two validators; combinations of flags are
 * checked afterwards, because they depend on which options were really given. The content folder
 * is resolved separately, since the environment also has a say in it.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {

namespace {

// "WxH" with both sides in 64..16384 pixels.
std::string CheckSize(const std::string& text) {
    int w = 0, h = 0;
    char tail = 0;
    // The extra character catches trailing text: "540x960" fills two items and passes, "540x960px"
    // fills three and "540x" one, so both of these are refused.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return "expected WxH, for example 540x960, got '" + text + "'";
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return "each side must be 64 to 16384 pixels, got '" + text + "'";
    return {};
}

// Real seconds a video plays: above 0, at most an hour.
std::string CheckAdSeconds(const std::string& text) {
    double d = 0;
    char tail = 0;
    // Written as !(d > 0) so that NaN is refused as well as zero and negative numbers. "5" reads
    // one item; "5s" also fills the tail and is refused.
    if (std::sscanf(text.c_str(), "%lf%c", &d, &tail) != 1 || !(d > 0) || d > 3600)
        return "expected seconds above 0 and at most 3600, got '" + text + "'";
    return {};
}

}  // namespace

// The parser writes straight into the result's options, so fields whose flag is absent keep the
// defaults from LaunchOptions. A caller must look at exitNow before using the options.
ParseOutcome ParseCommandLine(int argc, char** argv) {
    ParseOutcome out;
    LaunchOptions& o = out.options;
    CLI::App cli{"chainbreak: an escaped prisoner, a heavy ball on a rope, and a prison to break open."};
    cli.set_version_flag("--version", std::string("chainbreak ") + CHAINBREAK_VERSION);
    // These two need work after parsing: the size is split into two numbers, and the script
    // becomes an optional.
    std::string size, drive;
    cli.add_flag("--windowed", o.windowed, "Play in a window (the default for play; with --drive, show the window)");
    cli.add_flag("--fullscreen", o.fullscreen, "Play in desktop fullscreen (F11 toggles)");
    cli.add_flag("--headless", o.headless, "Run without a window or drawing");
    cli.add_option("--size", size, "Window size in pixels, WxH (default 540x960; headless pictures 1080x1920)")
        ->check(CLI::Validator(CheckSize, "WxH"));
    cli.add_option("--prefs", o.prefsPath, "Preferences store file (default $XDG_DATA_HOME/chainbreak/prefs.sqlite3)");
    cli.add_option("--analytics", o.analyticsPath,
                   "Write analytics events as JSON lines to this file (default $XDG_STATE_HOME/chainbreak/analytics.jsonl; "
                   "the driver writes none without it)");
    cli.add_flag("--no-analytics", o.noAnalytics, "Write no analytics file");
    cli.add_option("--ads", o.ads, "Simulated ads: ready, none or flaky (each availability query answered at random; default ready)")
        ->check(CLI::IsMember({"ready", "none", "flaky"}));
    cli.add_option("--ad-seconds", o.adSeconds, "Real seconds a simulated video plays before it counts as watched (default 5)")
        ->check(CLI::Validator(CheckAdSeconds, "SECONDS"));
    cli.add_option("--content", o.contentDir, "Content folder (default $CHAINBREAK_CONTENT or the built-in one)");
    // The option handles kept from here on answer whether a flag was given, which the value alone
    // cannot: --seed 0 looks like the default.
    auto* seed = cli.add_option("--seed", o.seed, "Seed of the game's random numbers (default 0)");
    cli.add_option("--drive", drive, "Run the JSON-lines automation script SCRIPT ('-' for standard input)");
    cli.add_flag("--bot", o.bot, "Play level after level by itself from the current progress, one line per level (headless unless --windowed)");
    // The range starts at 1, so the 0 that means no limit comes from leaving the flag out.
    auto* levels = cli.add_option("--levels", o.botLevels, "With --bot: stop after N levels")->check(CLI::Range(1, 1000000));
    auto* seconds = cli.add_option("--seconds", o.botSeconds, "With --bot: stop at the first level end after S real seconds")
                        ->check(CLI::Range(0.001, 1e7));
    auto* levelSeconds = cli.add_option("--level-seconds", o.botLevelSeconds,
                                        "With --bot: game seconds before an unfinished level counts as lost (default 120)")
                             ->check(CLI::Range(1.0, 86400.0));
    cli.add_flag("--campaign", o.botCampaign,
                 "With --bot: play on to the win of World 7 layout 6, then print a table of every level's tries; exit 0 only if "
                 "every level was won (a fresh temporary store unless --prefs)");
    auto* maxTries = cli.add_option("--max-tries", o.botMaxTries, "With --campaign: stop at a level lost N times in a row (default 8)")
                         ->check(CLI::Range(1, 1000));
    cli.add_flag("--dev", o.dev, "Development shortcuts: the A key stops and resumes time (it also steers left, so players never get it)");
    bool verbose = false, quiet = false;
    cli.add_flag("-v,--verbose", verbose, "More log lines on standard error");
    cli.add_flag("-q,--quiet", quiet, "Only errors on standard error");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out.exitNow = cli.exit(e);
        return out;
    } catch (const CLI::CallForVersion& e) {
        out.exitNow = cli.exit(e);
        return out;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "chainbreak: %s (see --help)\n", e.what());
        out.exitNow = 2;
        return out;
    }
    // CheckSize has already accepted the text, so both numbers are read. Without --size they stay
    // 0, the default size.
    if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height);
    if (!drive.empty()) o.driveScript = drive;
    o.seedGiven = seed->count() > 0;
    // With both flags given, quiet wins.
    o.verbosity = quiet ? -1 : verbose ? 1 : 0;
    // The first conflict found is the one reported, so one bad command line gives one message.
    if (o.fullscreen && o.headless) {
        std::fprintf(stderr, "chainbreak: --fullscreen and --headless cannot go together (see --help)\n");
        out.exitNow = 2;
    } else if (o.noAnalytics && !o.analyticsPath.empty()) {
        std::fprintf(stderr, "chainbreak: --analytics and --no-analytics cannot go together (see --help)\n");
        out.exitNow = 2;
    } else if (o.bot && o.driveScript) {
        std::fprintf(stderr, "chainbreak: --bot and --drive cannot go together (see --help)\n");
        out.exitNow = 2;
    } else if (!o.bot && (levels->count() || seconds->count() || levelSeconds->count() || o.botCampaign)) {
        std::fprintf(stderr, "chainbreak: --levels, --seconds, --level-seconds and --campaign need --bot (see --help)\n");
        out.exitNow = 2;
    } else if (o.botCampaign && (levels->count() || seconds->count())) {
        std::fprintf(stderr, "chainbreak: --campaign plays to the last level: it cannot go with --levels or --seconds (see --help)\n");
        out.exitNow = 2;
    } else if (!o.botCampaign && maxTries->count()) {
        std::fprintf(stderr, "chainbreak: --max-tries needs --bot --campaign (see --help)\n");
        out.exitNow = 2;
    }
    return out;
}

// An empty flag and an empty environment variable both count as not given, so the search moves on
// to the next source.
std::string ResolveContentDir(const std::string& flag) {
    if (!flag.empty()) return flag;
    if (const char* env = std::getenv("CHAINBREAK_CONTENT"); env && *env) return env;
    return CHAINBREAK_SOURCE_CONTENT;
}

}  // namespace app

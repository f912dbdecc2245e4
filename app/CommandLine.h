#pragma once
// The command line of `chainbreak`. Unknown flags and bad values are errors (exit 2) with
// a one-line message that names the flag.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct LaunchOptions {
    bool windowed = false;        ///< a real window (default for play; the driver runs headless)
    bool fullscreen = false;
    bool headless = false;
    int width = 0, height = 0;    ///< 0: the default size
    std::string prefsPath;        ///< empty: the default store (play) or a temporary one (driver)
    std::string analyticsPath;    ///< empty: the default file (play) or none (driver)
    bool noAnalytics = false;     ///< no analytics file at all
    std::string ads = "ready";    ///< both video kinds: "ready", "none" or "flaky" (random at each query)
    double adSeconds = 5;         ///< real seconds a video plays before it counts as watched
    std::string contentDir;       ///< empty: CHAINBREAK_CONTENT, else the source tree's content/
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::optional<std::string> driveScript;  ///< "-" for standard input
    bool bot = false;
    int botLevels = 0;            ///< --levels: the bot stops after this many levels (0: no limit)
    double botSeconds = 0;        ///< --seconds: ... or at the first level end past this real time
    double botLevelSeconds = 120; ///< --level-seconds: game time before a level counts as lost
    bool botCampaign = false;     ///< --campaign: the bot plays to the win of the last level, then sums up
    int botMaxTries = 8;          ///< --max-tries: with --campaign, a level lost this often in a row ends it
    bool dev = false;             ///< development shortcuts (the "a" key stops and resumes time)
    int verbosity = 0;            ///< -1 quiet, 0 normal, 1 verbose
};

struct ParseOutcome {
    LaunchOptions options;
    std::optional<int> exitNow;   ///< set for --help, --version and errors
};

/// Prints help/version to stdout and errors to stderr itself.
ParseOutcome ParseCommandLine(int argc, char** argv);

/// The content folder to use: the flag, else $CHAINBREAK_CONTENT, else the built-in default.
std::string ResolveContentDir(const std::string& flag);

}  // namespace app

/*
 * Plays the game by feeding a bot session through the driver's line handler in the same process,
 * then turns the session's result into output and an exit status. Each finished level is printed
 * as it comes and also kept, so that a campaign can be summed up after the host is closed.
 */
#include "app/BotRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <ostream>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "bot/Channel.h"
#include "bot/Session.h"
#include "level/SceneNames.h"

namespace app {

int RunBot(GameHost& host, const LaunchOptions& o, std::ostream& out) {
    Driver driver(host, o.seed);
    bot::InProcessChannel channel([&driver](const std::string& line) { return driver.HandleLine(line); });
    bot::SessionOptions session;
    session.maxLevels = o.botLevels;
    session.maxWallSeconds = o.botSeconds;
    session.levelGameSeconds = o.botLevelSeconds;
    session.seed = o.seed;
    std::vector<bot::LevelReport> played;
    session.onLevel = [&out, &played](const bot::LevelReport& r) {
        out << bot::FormatLevelLine(r) << std::endl;
        played.push_back(r);
    };
    // The pilot's trace on standard error (one line per change of intent; "all": per decision),
    // to see how a level is lost.
    if (const char* trace = std::getenv("CHAINBREAK_BOT_TRACE"); trace && *trace) {
        session.play.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        session.play.logEveryDecision = std::string(trace) == "all";
    }
    if (o.botCampaign) {
        // The layout index counts from 0 while the messages count from 1: with 6 layouts in a
        // world the final index is 5.
        session.finalScene = level::WorldSceneName(level::kLastWorld);
        session.finalLayout = level::kLayoutsPerWorld - 1;
        session.maxTries = o.botMaxTries;
    }
    const bot::SessionResult r = bot::RunSession(channel, session);
    // The session calls HandleLine directly and not Driver::Run, so the host must be closed here.
    host.Close();
    // Printed before the result is judged, so a failed campaign still shows its tries.
    if (o.botCampaign && !played.empty()) out << '\n' << bot::FormatCampaignSummary(played) << std::flush;
    if (!r.error.empty()) {
        std::fprintf(stderr, "chainbreak: --bot: %s\n", r.error.c_str());
        return 1;
    }
    if (!o.botCampaign) return 0;
    if (r.gaveUp) {
        const bot::LevelReport& g = *r.gaveUp;
        std::fprintf(stderr, "chainbreak: --campaign: %s (level %d of the progress) lost %d times in a row, the last %s after %.1f s; stopped there\n",
                     bot::LevelName(g).c_str(), g.progressLevel, g.attempt, g.timedOut ? "out of time" : "caught", g.gameSeconds);
        return 1;
    }
    if (!r.finished) {
        std::fprintf(stderr, "chainbreak: --campaign: stopped before the win of %s layout %d\n",
                     level::WorldSceneName(level::kLastWorld).c_str(), level::kLayoutsPerWorld);
        return 1;
    }
    return 0;
}

}  // namespace app

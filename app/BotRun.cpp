#include "app/BotRun.h"

#include <cstdio>
#include <ostream>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "bot/Channel.h"
#include "bot/Session.h"

namespace app {

int RunBot(GameHost& host, const LaunchOptions& o, std::ostream& out) {
    Driver driver(host, o.seed);
    bot::InProcessChannel channel([&driver](const std::string& line) { return driver.HandleLine(line); });
    bot::SessionOptions session;
    session.maxLevels = o.botLevels;
    session.maxWallSeconds = o.botSeconds;
    session.levelGameSeconds = o.botLevelSeconds;
    session.onLevel = [&out](const bot::LevelReport& r) { out << bot::FormatLevelLine(r) << std::endl; };
    const bot::SessionResult r = bot::RunSession(channel, session);
    host.Close();
    if (!r.error.empty()) {
        std::fprintf(stderr, "chainbreak: --bot: %s\n", r.error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace app

#pragma once
// `chainbreak --bot`: the game plays itself from the progress in the store, level after
// level, through the in-process automation driver (the pilot steers, the bot taps the
// screens' buttons), printing one line per level on standard output.
#include <iosfwd>

namespace app {

class GameHost;
struct LaunchOptions;

/// Runs the bot on a launched host with no scene loaded; returns the exit status (0, or 1
/// with a message on standard error when the game never reached a level). Closes the host
/// as a player's clean quit does.
int RunBot(GameHost& host, const LaunchOptions& options, std::ostream& out);

}  // namespace app

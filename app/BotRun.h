#pragma once
// `chainbreak --bot`: the game plays itself from the progress in the store, level after
// level, through the in-process automation driver (the pilot steers, the bot taps the
// screens' buttons), printing one line per level on standard output.
#include <iosfwd>

namespace app {

class GameHost;
struct LaunchOptions;

/// Runs the bot on a launched host with no scene loaded; returns the exit status (0, or 1
/// with a message on standard error when the game never reached a level). With
/// `--campaign` it plays to the win of the last world's last layout and prints a summary
/// table after the level lines; the status is 0 only when that win came, and 1 with a
/// message naming the level otherwise (a level lost `--max-tries` times in a row). Closes the
/// host as a player's clean quit does.
int RunBot(GameHost& host, const LaunchOptions& options, std::ostream& out);

}  // namespace app

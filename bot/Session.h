#pragma once
// The bot's session: boots the game as a launch does and plays level after level from the
// progress in the store, as a player would: the pilot steers each level, and the screens met
// before and after it are answered by tapping their buttons (next level, no thanks, restart,
// close). Everything goes through the driver's commands, like the pilot's own reads.
//
// A level that is neither won nor lost within its game-time limit counts as lost, and so does
// a screen with no button that leads on (a level with no way out): the game is then started
// again as a player restarting it would (`relaunch`, then the boot scene), on the same
// progress, so the session never hangs.
//
// A campaign is a session with an end: it stops after the win of a final level, or at the
// first level lost too many times in a row.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bot/Channel.h"
#include "bot/PilotStyles.h"
#include "bot/PlayLevel.h"

namespace bot {

/// One level as the session saw it.
struct LevelReport {
    int number = 0;          ///< 1 for the session's first level
    std::string scene;       ///< "Tutorial" or "World N"
    int layout = -1;         ///< the "Level" key (0..5) of a world scene, −1 for the tutorial
    int progressLevel = 0;   ///< the player's level number ("ProgressLevel") when it began
    int attempt = 1;         ///< 1 for the first try at this level, 2 for the first retry after a loss...
    bool won = false;
    bool timedOut = false;   ///< lost to the time limit rather than caught
    double gameSeconds = 0;  ///< game time from the first look to the outcome
    double wallSeconds = 0;  ///< real time of the whole level, screens included
    int coins = 0;           ///< coins gained in the level ("Money" after the outcome minus before)
    /// As the level begins (its scene loaded, its greeting screens closed, before the first
    /// move): live objects, physics bodies and resident memory (the driver's `memory`), so a
    /// level played again starts from the same counts unless something was left behind; −1
    /// when the driver does not report them.
    long objects = -1, bodies = -1, rssKib = -1;
    std::string note;        ///< how it ended, when not by its own screens ("restarted: ...")
    std::string style;       ///< the pilot's style for this try ("default", "wide", ...); empty: `play.pilot`
};

struct SessionOptions {
    int maxLevels = 0;            ///< stop after this many levels (0: no limit)
    double maxWallSeconds = 0;    ///< stop at the first level end past this real time (0: no limit)
    double levelGameSeconds = 120;  ///< a level not over by then counts as lost
    double screenGameSeconds = 20;  ///< screens that lead nowhere within this are a dead end
    PlayOptions play;             ///< the pilot's options (its budget is levelGameSeconds)
    /// The pilot's styles: try k at a level (1 for the first) plays with style (k − 1) mod n,
    /// in place of `play.pilot`, so a level lost in one style is tried again in the next.
    /// Empty: every try with `play.pilot`.
    std::vector<PilotStyle> styles = PilotStyles();
    std::function<void(const LevelReport&)> onLevel;  ///< called once per level, in order
    /// The campaign's last level: the session stops after its win (empty scene: never).
    std::string finalScene;
    int finalLayout = 0;  ///< its "Level" key (0..5)
    int maxTries = 0;     ///< stop when one level has been lost this many times in a row (0: no limit)
    /// The launch's seed. The driver's `relaunch` starts the random numbers again from the
    /// seed it holds, so the session reseeds it first (this seed plus the number of restarts):
    /// a game started again plays on with other patrols, as a player's new launch does,
    /// instead of replaying the try that timed out.
    std::uint64_t seed = 0;
};

struct SessionResult {
    int levels = 0, wins = 0;
    std::string error;  ///< set when the game never reached a level (the session stops)
    bool finished = false;              ///< the final level was won
    std::optional<LevelReport> gaveUp;  ///< the last try at the level lost `maxTries` times
};

/// Plays from a launched game with no scene loaded (loads the boot scene itself).
SessionResult RunSession(Channel& channel, const SessionOptions& options);

/// The line printed for a level, e.g.
/// "level 3  World 1 layout 2  win  13.3 s  coins +5  objects 1210  bodies 160  rss 180224 KiB  (style close)":
/// brackets say how it ended when not by its own screens ("(restarted: ...)"), then the try's style.
std::string FormatLevelLine(const LevelReport& r);

/// "Tutorial" or "World N layout M".
std::string LevelName(const LevelReport& r);

/// The summary after a campaign: one row per level in the order first met (tries, game
/// seconds of the win, coins gained over all its tries, real seconds over all its tries),
/// then one row per world with the totals (every try's game and real seconds).
std::string FormatCampaignSummary(const std::vector<LevelReport>& levels);

}  // namespace bot

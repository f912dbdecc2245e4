#pragma once
// The pilot's loop: read the level, decide, hold the stick, run a few frames; until the
// level is won or lost or the game-time budget is spent. Everything goes through the
// channel: `find`/`get` to read, `joystick`/`pointer` to act, `step` to let time pass.
#include <functional>
#include <string>

#include "bot/Channel.h"
#include "bot/Pilot.h"

namespace bot {

struct PlayOptions {
    double maxGameSeconds = 90;  ///< give up after this much game time
    int framesPerDecision = 3;   ///< frames run between two looks at the level
    PilotSettings pilot;
    /// Called with one line per change of intent (and the outcome), when set.
    std::function<void(const std::string&)> log;
    bool logEveryDecision = false;  ///< one line per decision instead
};

struct PlayResult {
    bool won = false;
    bool lost = false;
    double gameSeconds = 0;  ///< game time from the first look to the end
    int decisions = 0;
    std::string last;        ///< the pilot's last intent
};

/// Plays the level that is loaded now (after `load`, before its play has started).
PlayResult PlayLevel(Channel& channel, const PlayOptions& options = {});

}  // namespace bot

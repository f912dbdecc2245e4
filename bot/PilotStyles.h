#pragma once
// The pilot's play styles: a few named variations of its distances. A player who loses a
// level a few times tries another way; so does the bot: the session plays the first try at a
// level in the first style, each retry after a loss in the next, and wraps round the table
// (try k, counted from 1, in style (k − 1) mod n), so a level lost in one style is met again
// with another circle, another flight or another caution.
#include <cstddef>
#include <string>
#include <vector>

#include "bot/Pilot.h"

namespace bot {

struct PilotStyle {
    std::string name;  ///< one word, for the per-try line and the trace ("default", "wide", ...)
    PilotSettings settings;
    /// Frames run between two looks at the level (0: the session's own, 3 by default); a
    /// quicker look turns the circle and the flight sooner.
    int framesPerDecision = 0;
};

/// The session's table, in the order tried; its first entry is the pilot's own defaults.
const std::vector<PilotStyle>& PilotStyles();

/// Index into a table of `count` styles for try `attempt` (1 for the first try at a level):
/// (attempt − 1) mod count. A count of 0 or an attempt below 1 gives 0.
std::size_t StyleIndexForTry(int attempt, std::size_t count);

/// The style of `styles` for try `attempt`; `styles` must not be empty.
const PilotStyle& StyleForTry(const std::vector<PilotStyle>& styles, int attempt);

}  // namespace bot

#include "bot/PilotStyles.h"

#include <utility>

namespace bot {

namespace {

PilotStyle Style(std::string name, void (*change)(PilotSettings&), int framesPerDecision = 0) {
    PilotStyle s{std::move(name), {}, framesPerDecision};
    change(s.settings);
    return s;
}

}  // namespace

// Chosen by playing the hard levels (World 1 layouts 5 and 6, World 4 layouts 3 and 6, World 6
// layouts 1, 2 and 4, World 7) once per style on 8 seeds: none wins them all, each wins about
// one try in ten to one in six, and each wins some a try in the others lost; the styles that won
// fewer (a wider circle, flee only, larger flee distances, a bolder give-up) are left out.
const std::vector<PilotStyle>& PilotStyles() {
    static const std::vector<PilotStyle> kStyles = {
        // The pilot's own distances.
        Style("default", [](PilotSettings&) {}),
        // A tighter circle round a chaser (2.5 m instead of 2.9 m): the ball swings in nearer
        // the player and sweeps the officer sooner, in less room.
        Style("close", [](PilotSettings& s) { s.spinRadius = 2.5f; }),
        // Officers' views are given a wider berth (a 7.1 m box ahead instead of 6.2 m), so fewer
        // of them are set chasing on the way.
        Style("watchful", [](PilotSettings& s) { s.viewAhead = 3.5f; s.viewHalf = 3.6f; }),
        // A look every 2 frames instead of 3: the circle and the flight turn sooner.
        Style("quick", [](PilotSettings&) {}, 2),
        // Hemmed in, it keeps circling instead of running for open ground (under 0.3 m of room
        // instead of 1 m): the run to open ground past a chaser is what loses it in a corner.
        Style("stubborn", [](PilotSettings& s) { s.spinRoom = 0.3f; }),
        // A solid ahead turns the circle back only within 0.7 m (instead of 1 m), so in a
        // corner the circle flips less often and the ball keeps its speed.
        Style("tight", [](PilotSettings& s) { s.spinLookAhead = 0.7f; }),
        // Officers who are not chasing are passed at 2.7 m instead of 2.3 m.
        Style("wary", [](PilotSettings& s) { s.keepFromOfficer = 2.7f; }),
        // Cells are run round 0.5 m outside their outline instead of 0.7 m: the chain wraps
        // round a corner nearer the wall's end.
        Style("hugging", [](PilotSettings& s) { s.hug = 0.5f; }),
    };
    return kStyles;
}

std::size_t StyleIndexForTry(int attempt, std::size_t count) {
    if (count == 0 || attempt < 1) return 0;
    return static_cast<std::size_t>(attempt - 1) % count;
}

const PilotStyle& StyleForTry(const std::vector<PilotStyle>& styles, int attempt) {
    return styles[StyleIndexForTry(attempt, styles.size())];
}

}  // namespace bot

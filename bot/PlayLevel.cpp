/*
 * Plays one loaded level as a closed loop over the channel: a snapshot is read, the pilot turns it
 * into a steering, the steering goes out as joystick or pointer commands, and a step lets frames
 * run. The game time returned by that step stamps the next snapshot and is checked against the
 * budget, so real time plays no part. The loop ends on a win, a loss or a spent budget, and the
 * stick is let go before the result is returned.
 */
#include "bot/PlayLevel.h"

#include <fmt/format.h>

#include "bot/WorldReader.h"

namespace bot {

using nlohmann::json;

namespace {

/// Game time now, from the driver's clocks.
double GameTime(Channel& ch) {
    const json t = ch.Send({{"cmd", "time"}});
    return t.value("time", 0.0);
}

double Step(Channel& ch, int frames) {
    const json r = ch.Send({{"cmd", "step"}, {"frames", frames}});
    return r.value("time", 0.0);
}

}  // namespace

PlayResult PlayLevel(Channel& ch, const PlayOptions& options) {
    WorldReader reader(ch);
    Pilot pilot(options.pilot);
    PlayResult result;
    const double start = GameTime(ch);
    double now = start;
    // True while the last joystick command left the stick deflected, so a release is sent only
    // when there is something to release.
    bool held = false;
    std::string lastIntent;
    // A centre-screen tap, where the tutorial's title sits (no button there).
    const json tapAt = {{"x", 540}, {"y", 900}};
    for (;;) {
        const Snapshot s = reader.Read(now);
        const Steering st = pilot.Decide(s);
        ++result.decisions;
        result.last = pilot.intent();
        if (options.log && (options.logEveryDecision || pilot.intent() != lastIntent))
        {
            // The nearest officer still standing, the one that matters most.
            std::string officer;
            float nearest = 1e9f;
            for (const Officer& o : s.officers)
                if (!o.down && Distance(o.position, s.player) < nearest) {
                    nearest = Distance(o.position, s.player);
                    officer = fmt::format("  officer ({:.1f}, {:.1f}) at {:.1f} m{}", o.position.x, o.position.y, nearest,
                                          o.chasing ? " chasing" : "");
                }
            int down = 0, chasing = 0, open = 0;
            for (const Officer& o : s.officers) {
                // The flags add as 0 or 1; an officer who is down is not counted as chasing even
                // if that flag is still set.
                down += o.down;
                chasing += !o.down && o.chasing;
            }
            for (const Prison& p : s.prisons) open += p.open;
            options.log(fmt::format("{:7.2f} s  {}  player ({:.1f}, {:.1f}) ball ({:.1f}, {:.1f}) at {:.1f} m/s{}{}{}  {} of {} open, {} obstacles",
                                    now - start, pilot.intent(), s.player.x, s.player.y, s.ball.x, s.ball.y, Length(s.ballVelocity),
                                    officer, down ? fmt::format("  {} down", down) : std::string(),
                                    chasing ? fmt::format("  {} chasing", chasing) : std::string(), open, s.prisons.size(),
                                    s.obstacles.size()));
        }
        lastIntent = pilot.intent();
        // Tested after the decision, so the final look counts in `decisions` and `last`, but its
        // steering is never sent.
        if (s.won || s.lost) {
            result.won = s.won;
            result.lost = s.lost;
            break;
        }
        // Comes after the outcome test, so a win seen on the look that reaches the limit still
        // counts. Leaving here keeps `won` and `lost` both false, which the session reads as timed
        // out.
        if (now - start >= options.maxGameSeconds) break;
        switch (st.kind) {
            case Steering::Kind::Tap:
                if (held) ch.Send({{"cmd", "joystick"}, {"x", 0}, {"y", 0}, {"held", false}});
                held = false;
                ch.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", tapAt["x"]}, {"y", tapAt["y"]}});
                // A frame runs between press and release so that they fall in different frames;
                // its time is picked up by the step below.
                Step(ch, 1);
                ch.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", tapAt["x"]}, {"y", tapAt["y"]}});
                break;
            case Steering::Kind::Stick:
                ch.Send({{"cmd", "joystick"}, {"x", st.stick.x}, {"y", st.stick.y}});
                held = true;
                break;
            case Steering::Kind::Release:
                if (held) ch.Send({{"cmd", "joystick"}, {"x", 0}, {"y", 0}, {"held", false}});
                held = false;
                break;
            // The stick stays as it was, held or not.
            case Steering::Kind::Wait: break;
        }
        now = Step(ch, options.framesPerDecision);
    }
    if (held) ch.Send({{"cmd", "joystick"}, {"x", 0}, {"y", 0}, {"held", false}});
    result.gameSeconds = now - start;
    if (options.log) options.log(fmt::format("{:7.2f} s  {}", result.gameSeconds, result.won ? "won" : result.lost ? "lost" : "out of time"));
    return result;
}

}  // namespace bot

#include "bot/Session.h"

#include <chrono>
#include <vector>

#include <fmt/format.h>

namespace bot {

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class Session {
public:
    Session(Channel& ch, const SessionOptions& o) : ch_(ch), o_(o) {}

    SessionResult Run();

private:
    json Cmd(json cmd) { return ch_.Send(cmd); }
    double Step(int frames) { return Cmd({{"cmd", "step"}, {"frames", frames}}).value("time", 0.0); }
    double Now() { return Cmd({{"cmd", "time"}}).value("time", 0.0); }
    int Key(const char* key) { return Cmd({{"cmd", "prefs.get"}, {"key", key}}).value("int", 0); }
    std::string Scene() {
        const json r = Cmd({{"cmd", "scene"}});
        return r.contains("scene") && r["scene"].is_string() ? r["scene"].get<std::string>() : "";
    }
    static bool IsLevel(const std::string& scene) { return scene == "Tutorial" || scene.rfind("World ", 0) == 0; }
    /// Scenes loaded since the last call.
    bool SceneLoaded() {
        const json r = Cmd({{"cmd", "scenes"}});
        return r.contains("scenes") && r["scenes"].is_array() && !r["scenes"].empty();
    }
    /// A video on screen is closed as a player closes it: an interstitial is sat through, and a
    /// rewarded video is never asked for.
    void CloseVideo() {
        const json s = Cmd({{"cmd", "ads.state"}});
        if (s.contains("showing") && s["showing"].is_string()) {
            Cmd({{"cmd", "ads.finish"}, {"reward", false}});
            Step(1);
        }
    }
    /// Taps the first button that leads on, of those on screen; false when none did.
    bool TapScreenButton(bool afterLevel);
    /// From the boot scene (or a restart) to a level scene that runs; false after `limit`
    /// game seconds without one.
    bool ReachLevel(double limit);
    /// Greeting screens (daily reward, missions, equipment cards...) closed before play.
    void ClearGreeting();
    /// After the outcome: the level's screens until the next scene loads; false at a dead end.
    bool LeaveLevel();
    /// Starts the game again on the same progress, as a player restarting it.
    bool Restart();
    void Measure(LevelReport& r);
    /// What the driver keeps for `sounds`, `haptics` and `events` until asked, let go of: a
    /// long session would otherwise hold every sound it ever played.
    void Drain() {
        for (const char* c : {"sounds", "haptics", "events"}) Cmd({{"cmd", c}});
    }

    Channel& ch_;
    const SessionOptions& o_;
    std::uint64_t restarts_ = 0;  ///< games started again so far
};

bool Session::TapScreenButton(bool afterLevel) {
    const json found = Cmd({{"cmd", "find"}, {"component", "Button"}});
    if (!found.value("ok", false)) return false;
    std::vector<std::string> paths;
    for (const json& b : found["objects"]) paths.push_back(b.value("path", std::string()));
    auto ends = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    // In order: the way on after a win, refusing the revive (no video is watched for it),
    // restarting after a loss, the pause screen's play, then any screen's close button. The
    // main menu's own buttons, the shop, bonus-coin videos and the revive are never tapped.
    static const std::vector<std::string> kAfterLevel = {"Level Complete/Card/Button Next", "Panel Continue/Card/Button No Thanks",
                                                         "Level Failed/Card/Button Restart", "Panel Pause/Card/Button Play"};
    static const std::vector<std::string> kBefore = {"Panel Pause/Card/Button Play"};
    std::vector<std::string> wanted;
    for (const std::string& tail : afterLevel ? kAfterLevel : kBefore)
        for (const std::string& p : paths)
            if (ends(p, tail)) wanted.push_back(p);
    for (const std::string& p : paths)
        if (ends(p, "/Button Close")) wanted.push_back(p);
    for (const std::string& p : wanted)
        if (Cmd({{"cmd", "click"}, {"path", p}}).value("ok", false)) return true;
    return false;
}

bool Session::ReachLevel(double limit) {
    const double start = Now();
    for (;;) {
        if (IsLevel(Scene()) && !Cmd({{"cmd", "find"}, {"tag", "MainGame"}}).value("objects", json::array()).empty()) return true;
        if (Now() - start > limit) return false;
        Step(10);
    }
}

void Session::ClearGreeting() {
    // A screen may open a frame or two after the level's first frame; each close may reload
    // the level (the equipment cards hand over that way), which greets again.
    for (int tries = 0; tries < 20; ++tries) {
        CloseVideo();
        Step(2);
        if (!TapScreenButton(false)) return;
        Step(2);
        if (SceneLoaded() && !ReachLevel(10)) return;
    }
}

bool Session::LeaveLevel() {
    const double start = Now();
    while (Now() - start < o_.screenGameSeconds) {
        CloseVideo();
        if (TapScreenButton(true)) {
            Step(2);
            CloseVideo();
            if (SceneLoaded()) return ReachLevel(10);
        }
        Step(6);
        if (SceneLoaded()) return ReachLevel(10);
    }
    return false;
}

bool Session::Restart() {
    ++restarts_;
    Cmd({{"cmd", "seed"}, {"value", static_cast<std::int64_t>(o_.seed + restarts_)}});
    if (!Cmd({{"cmd", "relaunch"}}).value("ok", false)) return false;
    Cmd({{"cmd", "load"}, {"index", 0}});
    SceneLoaded();
    return ReachLevel(30);
}

void Session::Measure(LevelReport& r) {
    const json m = Cmd({{"cmd", "memory"}});
    r.rssKib = m.value("rss_kib", -1L);
    r.objects = m.value("objects", -1L);
    r.bodies = m.value("bodies", -1L);
}

SessionResult Session::Run() {
    SessionResult result;
    const auto wallStart = Clock::now();
    const json boot = Cmd({{"cmd", "load"}, {"index", 0}});
    if (!boot.value("ok", false)) {
        result.error = "cannot load the boot scene: " + boot.value("error", std::string("no reply"));
        return result;
    }
    SceneLoaded();
    if (!ReachLevel(30)) {
        result.error = "the boot scene led to no level within 30 s of game time (scene \"" + Scene() + "\")";
        return result;
    }
    LevelReport previous;
    previous.number = 0;
    for (;;) {
        ClearGreeting();
        LevelReport r;
        r.number = result.levels + 1;
        r.scene = Scene();
        r.layout = r.scene == "Tutorial" ? -1 : Key("Level");
        r.progressLevel = Key("ProgressLevel");
        // A lost level is played again at the same progress; a won one moves the progress on.
        const bool again = previous.number > 0 && !previous.won && previous.scene == r.scene && previous.layout == r.layout &&
                           previous.progressLevel == r.progressLevel;
        r.attempt = again ? previous.attempt + 1 : 1;
        const int moneyBefore = Key("Money");
        const auto levelStart = Clock::now();
        SceneLoaded();
        Drain();
        Measure(r);

        PlayOptions play = o_.play;
        play.maxGameSeconds = o_.levelGameSeconds;
        if (!o_.styles.empty()) {
            const PilotStyle& style = StyleForTry(o_.styles, r.attempt);
            play.pilot = style.settings;
            if (style.framesPerDecision > 0) play.framesPerDecision = style.framesPerDecision;
            r.style = style.name;
        }
        if (play.log) play.log(fmt::format("{}  try {}  style {}", LevelName(r), r.attempt, r.style.empty() ? "given" : r.style));
        const PlayResult p = PlayLevel(ch_, play);
        r.won = p.won;
        r.timedOut = !p.won && !p.lost;
        r.gameSeconds = p.gameSeconds;
        r.coins = Key("Money") - moneyBefore;

        bool on = false;
        if (r.timedOut) {
            r.note = "restarted: not over within the level's time limit";
        } else {
            on = LeaveLevel();
            if (!on) r.note = fmt::format("restarted: no screen led on within {:g} s of the {}", o_.screenGameSeconds, r.won ? "win" : "loss");
        }
        if (!on && !Restart()) {
            result.error = "the game reached no level after a restart (scene \"" + Scene() + "\")";
            return result;
        }
        r.wallSeconds = Seconds(levelStart);
        ++result.levels;
        result.wins += r.won;
        if (o_.onLevel) o_.onLevel(r);
        previous = r;
        if (r.won && !o_.finalScene.empty() && r.scene == o_.finalScene && r.layout == o_.finalLayout) {
            result.finished = true;
            break;
        }
        if (!r.won && o_.maxTries > 0 && r.attempt >= o_.maxTries) {
            result.gaveUp = r;
            break;
        }
        if (o_.maxLevels > 0 && result.levels >= o_.maxLevels) break;
        if (o_.maxWallSeconds > 0 && Seconds(wallStart) >= o_.maxWallSeconds) break;
    }
    return result;
}

}  // namespace

SessionResult RunSession(Channel& channel, const SessionOptions& options) { return Session(channel, options).Run(); }

std::string LevelName(const LevelReport& r) { return r.layout < 0 ? r.scene : fmt::format("{} layout {}", r.scene, r.layout + 1); }

std::string FormatLevelLine(const LevelReport& r) {
    const std::string where = LevelName(r);
    std::string line = fmt::format("level {}  {}  {}  {:.1f} s  coins {:+d}", r.number, where, r.won ? "win" : "lose", r.gameSeconds, r.coins);
    if (r.objects >= 0) line += fmt::format("  objects {}", r.objects);
    if (r.bodies >= 0) line += fmt::format("  bodies {}", r.bodies);
    if (r.rssKib >= 0) line += fmt::format("  rss {} KiB", r.rssKib);
    if (!r.note.empty()) line += "  (" + r.note + ")";
    if (!r.style.empty()) line += "  (style " + r.style + ")";
    return line;
}

std::string FormatCampaignSummary(const std::vector<LevelReport>& levels) {
    struct Row {
        std::string name, scene;
        int tries = 0, won = 0, levels = 0, coins = 0;
        double winSeconds = 0, gameSeconds = 0, wallSeconds = 0;
    };
    // Rows in the order first met; a level is one progress step (the same layout met again
    // after the worlds wrap is another row).
    std::vector<Row> rows, worlds;
    std::vector<int> rowProgress;
    for (const LevelReport& r : levels) {
        std::size_t i = 0;
        while (i < rows.size() && !(rows[i].name == LevelName(r) && rowProgress[i] == r.progressLevel)) ++i;
        if (i == rows.size()) {
            rows.push_back({LevelName(r), r.scene});
            rowProgress.push_back(r.progressLevel);
        }
        Row& row = rows[i];
        ++row.tries;
        row.coins += r.coins;
        row.gameSeconds += r.gameSeconds;
        row.wallSeconds += r.wallSeconds;
        if (r.won && !row.won) {
            row.won = 1;
            row.winSeconds = r.gameSeconds;
        }
        std::size_t w = 0;
        while (w < worlds.size() && worlds[w].name != r.scene) ++w;
        if (w == worlds.size()) worlds.push_back({r.scene, r.scene});
        worlds[w].tries += 1;
        worlds[w].gameSeconds += r.gameSeconds;
        worlds[w].wallSeconds += r.wallSeconds;
        worlds[w].coins += r.coins;
    }
    for (const Row& row : rows)
        for (Row& w : worlds)
            if (w.scene == row.scene) {
                ++w.levels;
                w.won += row.won;
            }
    std::string out = fmt::format("{:<18}  {:>5}  {:>7}  {:>6}  {:>7}\n", "level", "tries", "win s", "coins", "wall s");
    int won = 0, tries = 0;
    double game = 0, wall = 0;
    for (const Row& row : rows) {
        out += fmt::format("{:<18}  {:>5}  {:>7}  {:>+6}  {:>7.1f}\n", row.name, row.tries,
                           row.won ? fmt::format("{:.1f}", row.winSeconds) : std::string("lost"), row.coins, row.wallSeconds);
        won += row.won;
        tries += row.tries;
        game += row.gameSeconds;
        wall += row.wallSeconds;
    }
    out += fmt::format("\n{:<18}  {:>5}  {:>5}  {:>7}  {:>6}  {:>7}\n", "world", "won", "tries", "game s", "coins", "wall s");
    for (const Row& w : worlds)
        out += fmt::format("{:<18}  {:>5}  {:>5}  {:>7.1f}  {:>+6}  {:>7.1f}\n", w.name, fmt::format("{}/{}", w.won, w.levels), w.tries,
                           w.gameSeconds, w.coins, w.wallSeconds);
    out += fmt::format("{:<18}  {:>5}  {:>5}  {:>7.1f}  {:>6}  {:>7.1f}\n", "all", fmt::format("{}/{}", won, rows.size()), tries, game, "",
                       wall);
    return out;
}

}  // namespace bot

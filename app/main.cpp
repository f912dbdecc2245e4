// chainbreak: the game, its automation driver and its bot.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/BotRun.h"
#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "level/MainGame.h"

namespace {

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

void SetUpLogging(int verbosity) {
    // Logs go to standard error only: standard output belongs to the driver's replies.
    auto logger = spdlog::stderr_color_mt("chainbreak");
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("%^%l%$: %v");
    spdlog::set_level(verbosity < 0 ? spdlog::level::err : verbosity > 0 ? spdlog::level::debug : spdlog::level::info);
}

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

int Play(app::GameHost& host, const app::LaunchOptions& o) {
    const bool windowed = !o.headless;
    if (windowed) {
        if (!HaveDisplay()) {
            std::fprintf(stderr, "chainbreak: no display found (DISPLAY is not set); run with --headless to play without a window\n");
            host.Close();
            return 1;
        }
        if (const std::string& error = host.screen().Open(); !error.empty()) {
            std::fprintf(stderr, "chainbreak: cannot open the game window: %s\n", error.c_str());
            host.Close();
            return 1;
        }
        spdlog::info("{}", host.screen().display()->GlDescription());
    }
    engine::World& w = *host.world();
    auto r = w.LoadSceneNow(host.project().scenes.front());
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.Format().c_str());
        host.Close();
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!gStop && !w.quitRequested()) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        w.RunFrame(dt, windowed);
        // About 60 frames a second (vsync may already have waited); a paused game only keeps
        // its window answering, at a tenth of that.
        auto period = std::chrono::microseconds(w.time().paused ? 100000 : 16667);
        std::this_thread::sleep_until(now + period);
    }
    // Closing the window or a signal: a player's clean quit (quit hooks, last commit).
    host.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::ParseOutcome parsed = app::ParseCommandLine(argc, argv);
    if (parsed.exitNow) return *parsed.exitNow;
    const app::LaunchOptions& o = parsed.options;
    SetUpLogging(o.verbosity);
    level::MainGame::DevShortcuts = o.dev;

    std::string content = app::ResolveContentDir(o.contentDir);
    bool driving = o.driveScript.has_value();
    // The bot runs the driver in-process: headless unless --windowed, the driver's services,
    // but on the player's own store (or --prefs) like play, since it plays on from there.
    bool scripted = driving || o.bot;
    app::GameHost host;
    // Play opens a window unless --headless; the driver runs headless unless --windowed.
    engine::ScreenOptions screen;
    screen.display.title = "chainbreak";
    screen.display.headless = scripted ? !o.windowed : o.headless;
    screen.display.fullscreen = o.fullscreen;
    screen.display.width = o.width;
    screen.display.height = o.height;
    // Play holds its frame rate by drawing the 3D pass smaller while frames run long (the UI
    // stays sharp); a driven run draws what it is asked for at full size.
    screen.dynamicResolution = !scripted;
    host.ConfigureScreen(screen);
    app::ServiceOptions services = app::ServicesFor(o, scripted);
    if (o.bot) services.record = false;  // nobody reads them: a long run would only fill memory
    host.ConfigureServices(services);
    // Without --prefs the driver and the bot's campaign use a fresh temporary store: a script
    // or a run from the first launch never touches a player's progress.
    const bool freshStore = (driving || o.botCampaign) && o.prefsPath.empty();
    auto opened = host.Open(content, o.prefsPath.empty() && !freshStore ? engine::PreferencesStore::DefaultPath("chainbreak") : o.prefsPath,
                            freshStore);
    if (!opened.notice.empty()) std::fprintf(stderr, "chainbreak: %s\n", opened.notice.c_str());
    if (!opened.ok) {
        std::fprintf(stderr, "chainbreak: %s\n", opened.error.c_str());
        return 1;
    }
    auto launched = host.Launch(o.seed);
    if (!launched.ok()) {
        std::fprintf(stderr, "%s\n", launched.Format().c_str());
        return 1;
    }
    if (driving) {
        app::Driver driver(host, o.seed);
        if (*o.driveScript == "-") return driver.Run(std::cin, std::cout);
        std::ifstream script(*o.driveScript);
        if (!script) {
            std::fprintf(stderr, "chainbreak: --drive: cannot open %s\n", o.driveScript->c_str());
            host.Close();
            return 1;
        }
        return driver.Run(script, std::cout);
    }
    if (o.bot) return app::RunBot(host, o, std::cout);
    return Play(host, o);
}

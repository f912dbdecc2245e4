#pragma once
// A World 1 level in full play for the game benchmarks: the real content in the real host
// (headless), the layout the key "Level" names, play started by a touch of the joystick,
// every officer of the layout chasing the player, and the player running a circle so the
// ball swings behind him on its chain and knocks into things.
//
// The player is marked caught when the chase begins: a chasing officer keeps running after
// a caught player but never catches him, so the chase lasts as long as the benchmark does
// without the level ending. He is steered by moving his (kinematic) body round the circle
// each frame, as the joystick mover would at 8 m/s.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace gamebench {

inline constexpr double kStep = 0.02;  ///< one frame of one fixed step

/// The circle the player runs: 3 m round a point in the middle of the play area, 8 m/s.
inline engine::Vec3 Circle(double t) {
    const double w = 8.0 / 3.0;
    return {float(3.0 * std::sin(w * t)), 0.0f, float(5.0 - 3.0 * std::cos(w * t))};
}

class ChasingLevel {
public:
    /// `layout`: the key "Level" (0 to 5); `screen`: how the host draws (headless by default).
    explicit ChasingLevel(int layout, const engine::ScreenOptions* screen = nullptr) {
        auto opened = host.Open(app::ResolveContentDir(""), "", true);
        if (!opened.ok) Die("open: " + opened.error);
        if (screen) host.ConfigureScreen(*screen);
        auto launched = host.Launch(0);
        if (!launched.ok()) Die("launch: " + launched.Format());
        driver = std::make_unique<app::Driver>(host, 0);
        Cmd({{"cmd", "prefs.set"}, {"key", "Level"}, {"int", layout}});
        Cmd({{"cmd", "load"}, {"scene", "World 1"}});
        Cmd({{"cmd", "frame_dt"}, {"seconds", kStep}});
        Cmd({{"cmd", "joystick"}, {"x", 0}, {"y", 0.1}});
        Cmd({{"cmd", "step"}});
        Cmd({{"cmd", "joystick"}, {"x", 0}, {"y", 0}, {"held", false}});
        Cmd({{"cmd", "step"}, {"frames", 10}});
        player = world().FindWithTag("Character");
        if (!player) Die("no player in the level");
        const std::string id = "#" + std::to_string(player->handle().Packed());
        Cmd({{"cmd", "set"}, {"path", id}, {"component", "Character"}, {"field", "Wasted"}, {"value", true}});
        for (engine::GameObject* o : world().FindAllWithTag("Police")) {
            ++officers;
            Cmd({{"cmd", "call"}, {"path", "#" + std::to_string(o->handle().Packed())}, {"component", "Police"},
                 {"op", "ChaseCharacter"}, {"args", nlohmann::json::array()}});
        }
    }
    ~ChasingLevel() {
        driver.reset();
        host.Close();
    }

    engine::World& world() { return *host.world(); }

    /// Moves the player to where he runs at the next frame's time; then one frame.
    void Frame(bool render = false) {
        t += kStep;
        if (player) player->transform().SetPosition(Circle(t));
        world().RunFrame(kStep, render);
    }
    /// Where the player is after the last frame.
    engine::Vec3 PlayerPosition() const { return player->transform().position(); }

    app::GameHost host;
    std::unique_ptr<app::Driver> driver;
    engine::GameObject* player = nullptr;
    int officers = 0;
    double t = 0;

private:
    void Cmd(nlohmann::json cmd) {
        const nlohmann::json reply = driver->HandleLine(cmd.dump());
        if (!reply.value("ok", false)) Die(cmd.dump() + " → " + reply.dump());
    }
    [[noreturn]] static void Die(const std::string& why) {
        std::fprintf(stderr, "chasing level: %s\n", why.c_str());
        std::abort();
    }
};

}  // namespace gamebench

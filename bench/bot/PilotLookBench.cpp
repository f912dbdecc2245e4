// One look at a World 1 level (layout 1) by the pilot: read through the in-process driver as
// the pilot does (find/get as JSON lines), against the same fields read straight from the
// world by registered name (the raw way, which the pilot must not use); beside them one
// decision and the three frames the pilot runs between two looks. Run in one process, so the
// ratios hold on any machine: look through the driver / direct, and look / three frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "app/driver/Driver.h"
#include "bot/Channel.h"
#include "bot/Pilot.h"
#include "bot/WorldReader.h"
#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace {

using nlohmann::json;

/// One launched game with World 1 layout 1 loaded and a second of play run.
struct Level {
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;
    std::unique_ptr<bot::InProcessChannel> channel;
    bool ok = false;

    Level() {
        if (!host.Open(app::ResolveContentDir(""), "", true).ok || !host.Launch(0).ok()) return;
        driver = std::make_unique<app::Driver>(host, 0);
        channel = std::make_unique<bot::InProcessChannel>([this](const std::string& l) { return driver->HandleLine(l); });
        for (const char* cmd : {R"({"cmd":"prefs.set","key":"FirstLoading","int":1})", R"({"cmd":"prefs.set","key":"World","int":1})",
                                R"({"cmd":"prefs.set","key":"Level","int":0})", R"({"cmd":"load","scene":"World 1"})",
                                R"({"cmd":"joystick","x":0,"y":0.5})", R"({"cmd":"step","frames":60})"})
            driver->HandleLine(cmd);
        ok = host.world() != nullptr;
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_Look_ThroughDriver(benchmark::State& state) {
    Level& l = TheLevel();
    if (!l.ok) return state.SkipWithError("the level did not load");
    bot::WorldReader reader(*l.channel);
    reader.rediscoverEvery = 1 << 30;  // discovery once, as between the pilot's rediscoveries
    reader.Read(0);
    for (auto _ : state) benchmark::DoNotOptimize(reader.Read(0));
}
BENCHMARK(BM_Look_ThroughDriver)->Unit(benchmark::kMicrosecond);

void BM_Look_Direct(benchmark::State& state) {
    Level& l = TheLevel();
    if (!l.ok) return state.SkipWithError("the level did not load");
    engine::World& w = *l.host.world();
    engine::GameObject* game = w.FindWithTag("MainGame");
    engine::GameObject* player = w.FindWithTag("Character");
    engine::GameObject* ball = w.FindWithTag("Bomb");
    const std::vector<engine::GameObject*> officers = w.FindAllWithTag("Police");
    const std::vector<engine::Component*> prisons = [&] {
        std::vector<engine::Component*> out;
        w.ForEachObject(false, [&](engine::GameObject& o) {
            if (engine::Component* p = engine::FindByClass(&o, "Prison")) out.push_back(p);
        });
        return out;
    }();
    for (auto _ : state) {
        bot::Snapshot s;
        const engine::Component* mg = engine::FindByClass(game, "MainGame");
        s.started = engine::GetBool(mg, "StartGame");
        s.won = engine::GetBool(mg, "Win");
        s.lost = engine::GetBool(mg, "Lose");
        const engine::Vec3 p = player->transform().position();
        s.player = {p.x, p.z};
        s.escaping = engine::GetBool(engine::FindByClass(player, "Character"), "Win");
        const engine::Vec3 b = ball->transform().position();
        s.ball = {b.x, b.z};
        if (const auto* rb = ball->GetComponent<engine::Rigidbody>()) s.ballVelocity = {rb->velocity().x, rb->velocity().z};
        for (engine::GameObject* o : officers) {
            const engine::Component* police = engine::FindByClass(o, "Police");
            bot::Officer officer;
            const engine::Vec3 at = o->transform().position();
            officer.position = {at.x, at.z};
            const engine::Vec3 fwd = o->transform().rotation() * engine::Vec3::forward();
            officer.facing = {fwd.x, fwd.z};
            officer.down = engine::GetBool(police, "DeathPolice");
            officer.still = engine::GetBool(police, "StopSearch");
            officer.chasing = engine::GetBool(police, "Chase") || engine::GetBool(police, "Detected");
            s.officers.push_back(officer);
        }
        for (const engine::Component* prison : prisons) {
            bot::Prison pr;
            pr.open = engine::GetBool(prison, "IsOpen");
            s.prisons.push_back(pr);
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Look_Direct)->Unit(benchmark::kMicrosecond);

void BM_Decide(benchmark::State& state) {
    Level& l = TheLevel();
    if (!l.ok) return state.SkipWithError("the level did not load");
    bot::WorldReader reader(*l.channel);
    const bot::Snapshot s = reader.Read(0);
    bot::Pilot pilot;
    for (auto _ : state) benchmark::DoNotOptimize(pilot.Decide(s));
}
BENCHMARK(BM_Decide)->Unit(benchmark::kMicrosecond);

void BM_ThreeFrames(benchmark::State& state) {
    Level& l = TheLevel();
    if (!l.ok) return state.SkipWithError("the level did not load");
    for (auto _ : state) benchmark::DoNotOptimize(l.driver->HandleLine(R"({"cmd":"step","frames":3})"));
}
BENCHMARK(BM_ThreeFrames)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

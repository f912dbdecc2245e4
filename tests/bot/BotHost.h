#pragma once
// The game host as `chainbreak --bot` opens it: the driver's services without recording, the
// real content, a fresh temporary store, launched on the given seed. For the tests that run
// the bot's own entry point or session in-process.
#include <cstdint>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "level/MainGame.h"

namespace test {

inline ::testing::AssertionResult OpenBotHost(app::GameHost& host, std::uint64_t seed = 0) {
    level::MainGame::DevShortcuts = false;
    app::ServiceOptions services = app::DriverServices();
    services.record = false;  // as `chainbreak --bot` has them
    host.ConfigureServices(services);
    auto opened = host.Open(app::ResolveContentDir(""), "", true);  // a fresh temporary store
    if (!opened.ok) return ::testing::AssertionFailure() << opened.error;
    auto launched = host.Launch(seed);
    if (!launched.ok()) return ::testing::AssertionFailure() << launched.Format();
    return ::testing::AssertionSuccess();
}

}  // namespace test

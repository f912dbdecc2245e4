#pragma once
// A world with the game's service objects placed from their real templates, joined to the
// desktop ads simulator (videos wait to be finished, as in the driver) and to the local
// analytics and social services writing into a recording double, on a fresh temporary
// preferences store. The device clock is set by the tests; nothing sleeps.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/game/EventLines.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PreferencesStore.h"
#include "platform/ads/AdsSimulator.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "platform/analytics/EventRecorder.h"
#include "platform/analytics/LocalAnalytics.h"
#include "platform/analytics/LocalSocial.h"
#include "services/FacebookEvent.h"
#include "services/GAEvent.h"
#include "services/ServicesComponents.h"
#include "services/TimerAds.h"
#include "tests/core/WorldFixture.h"

namespace test {

/// The three long-lived objects every scene carries, placed from their templates.
inline const char* kSingletons = R"({"template": "TimerAds"}, {"template": "GAEvent"}, {"template": "FacebookEvent"})";

class ServicesFixture : public WorldFixture {
public:
    engine::PreferencesStore prefs;
    platform::AdsSimulator ads{DriverAds()};
    platform::EventRecorder recorder;
    platform::EventFanOut sinks;
    platform::LocalAnalytics analytics{sinks};
    platform::LocalSocial social{sinks};

    static platform::AdsSimulator::Settings DriverAds() {
        platform::AdsSimulator::Settings s;
        s.finishOnCountdown = false;
        return s;
    }

    void SetUp() override {
        WorldFixture::SetUp();
        RegisterServicesComponents();
        TimerAds::Instance = {};
        GAEvent::Instance = {};
        FacebookEvent::Instance = {};
        engine::SetActivePreferences(&prefs);  // never opened: in memory, fresh for each test
        sinks.Add(recorder);
        // The real templates, so the tests also check what every scene places.
        const char* content = std::getenv("CHAINBREAK_CONTENT");
        std::filesystem::path from = std::filesystem::path(content ? content : CHAINBREAK_SOURCE_CONTENT) / "templates/services";
        std::filesystem::create_directories(dir / "templates/services");
        for (const auto& f : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(f.path(), dir / "templates/services" / f.path().filename());
    }
    void TearDown() override {
        world.reset();  // before the services: its objects talk to them while they go
        engine::SetActivePreferences(nullptr);
        WorldFixture::TearDown();
    }

    /// Makes the world (the old one goes first) and joins the services to it, as a launch does.
    void Launch(std::vector<std::string> scenes) {
        world.reset();
        ads.NewLaunch(0);
        analytics.NewLaunch();
        social.NewLaunch();
        Open(std::move(scenes));
        world->AddSubsystem(std::make_unique<platform::AdsSubsystem>(ads));
        world->AddSubsystem(std::make_unique<platform::AnalyticsSubsystem>(analytics, social));
        world->deviceClock().Set({2026, 12, 23, 10, 0, 0});
    }
    /// Every event since the last call, as Brief lines.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : recorder.Drain()) out.push_back(BriefEvent(e));
        return out;
    }
    TimerAds& Ads() { return *TimerAds::Instance; }
    GAEvent& GA() { return *GAEvent::Instance; }
};

}  // namespace test

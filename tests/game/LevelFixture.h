#pragma once
// A world on the game's real content (the loading scene, the tutorial, the seven world
// scenes and their screens), joined to the desktop ads simulator in driver mode (a video
// stays until the test finishes it) and to the recording analytics services, on a fresh
// in-memory preferences store. Frames are 1/60 s unless a test says otherwise.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/game/EventLines.h"
#include "app/GameHost.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Project.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PreferencesStore.h"
#include "engine/render/Rendering.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSubsystem.h"
#include "level/LevelComponents.h"
#include "level/MainGame.h"
#include "level/ProgressKeys.h"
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

namespace test {

class LevelFixture : public ::testing::Test {
public:
    engine::PreferencesStore prefs;
    platform::AdsSimulator ads{DriverAds()};
    platform::EventRecorder recorder;
    platform::EventFanOut sinks;
    platform::LocalAnalytics analytics{sinks};
    platform::LocalSocial social{sinks};
    std::unique_ptr<engine::World> world;
    double frameDt = 1.0 / 60.0;

    static platform::AdsSimulator::Settings DriverAds() {
        platform::AdsSimulator::Settings s;
        s.finishOnCountdown = false;
        return s;
    }

    void SetUp() override {
        // Everything the game registers: the content's templates use all of it.
        app::RegisterComponents();
        level::MainGame::DevShortcuts = false;
        engine::SetActivePreferences(&prefs);  // never opened: in memory, fresh for each test
        sinks.Add(recorder);
        Launch();
    }
    void TearDown() override {
        // Broken content (a dangling reference, a missing clip or sprite) shows up here.
        if (world) {
            for (const std::string& e : world->errors()) ADD_FAILURE() << "content error: " << e;
        }
        world.reset();
        TimerAds::Instance = {};
        GAEvent::Instance = {};
        FacebookEvent::Instance = {};
        engine::SetActivePreferences(nullptr);
    }

    /// A fresh launch on the same store: no scene yet, clocks at 0.
    void Launch() {
        world.reset();
        TimerAds::Instance = {};
        GAEvent::Instance = {};
        FacebookEvent::Instance = {};
        ads.NewLaunch(0);
        analytics.NewLaunch();
        social.NewLaunch();
        const char* content = std::getenv("CHAINBREAK_CONTENT");
        engine::Project p;
        auto r = engine::Project::Load(content ? content : CHAINBREAK_SOURCE_CONTENT, p);
        ASSERT_TRUE(r.ok()) << r.Format();
        world = std::make_unique<engine::World>(std::move(p));
        world->AddSubsystem(std::make_unique<platform::AdsSubsystem>(ads));
        world->AddSubsystem(std::make_unique<platform::AnalyticsSubsystem>(analytics, social));
        world->deviceClock().Set({2026, 12, 23, 10, 0, 0});
        ads.Init();
        auto t = world->templates().LoadAll();
        ASSERT_TRUE(t.ok()) << t.Format();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->RunFrame(frameDt, false);
    }
    void Advance(double seconds) { Step(int(std::ceil(seconds / frameDt - 1e-9))); }
    /// Loads a scene as the driver's `load` does: between frames, then its first frame.
    void Load(const std::string& scene) {
        auto r = world->LoadSceneNow(scene);
        ASSERT_TRUE(r.ok()) << r.Format();
        Step();
    }
    /// Runs frames until the active scene is another one (at most `limit` frames).
    bool StepUntilSceneChanges(int limit = 600) {
        std::string from = world->activeScene();
        for (int i = 0; i < limit; ++i) {
            Step();
            if (world->activeScene() != from) return true;
        }
        return false;
    }

    int Key(std::string_view k) const { return engine::Prefs().GetInt(k); }
    void SetKey(std::string_view k, int v) { engine::Prefs().SetInt(k, v); }

    level::MainGame& Game() {
        engine::GameObject* o = world->FindWithTag("MainGame");
        EXPECT_TRUE(o) << "no MainGame in " << world->activeScene();
        return *o->GetComponent<level::MainGame>();
    }
    engine::GameObject* At(const std::string& path) { return world->FindPath(path); }
    /// Whether the object at `path` is active in the hierarchy (false when there is none).
    bool Shown(const std::string& path) {
        engine::GameObject* o = At(path);
        return o && o->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        engine::GameObject* o = At(path);
        auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    /// Every event since the last call, as BriefEvent lines.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : recorder.Drain()) out.push_back(BriefEvent(e));
        return out;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    /// Enters a world scene with the keys a player who has reached it has.
    void EnterLevel(const std::string& scene) {
        SetKey(keys::FirstLoading, 1);
        if (Key(keys::ProgressLevel) == 0) SetKey(keys::ProgressLevel, 1);
        if (!engine::Prefs().HasKey(keys::FirtLaunchDailyReward)) SetKey(keys::FirtLaunchDailyReward, 2);
        Load(scene);
    }
};

}  // namespace test

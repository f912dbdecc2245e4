/*
 * Owns what outlasts a single launch (preferences, project, screen, outside services) and builds a
 * fresh world on top of it each time. The expected order is Open, ConfigureScreen and
 * ConfigureServices, then Launch; Relaunch replaces just the world, and Close ends everything. The
 * world's subsystems and callbacks refer back into the host's members, so the world is destroyed
 * first.
 */
#include "app/GameHost.h"

#include <cassert>
#include <filesystem>
#include <spdlog/spdlog.h>

#include "app/AdsOverlay.h"
#include "app/CommandLine.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/ColliderGeometrySource.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Rendering.h"
#include "engine/ui/UiSubsystem.h"
#include "platform/haptics/Haptics.h"
#include "level/LevelComponents.h"
#include "opponents/OpponentsComponents.h"
#include "player/PlayerComponents.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "platform/analytics/JsonlEventFile.h"
#include "services/ServicesComponents.h"

namespace app {

void RegisterComponents() {
    // Launch calls this each time, so a relaunch must not register the types twice.
    static bool done = false;
    if (done) return;
    done = true;
    // One line per module as modules bring components; the engine core registers Transform itself.
    engine::RegisterNavigationComponents();
    engine::RegisterPhysicsComponents();
    engine::Types().Register<engine::AudioSource>("AudioSource");
    engine::RegisterRenderComponents();
    engine::ui::RegisterUiComponents();
    RegisterServicesComponents();
    level::RegisterLevelComponents();
    player::RegisterPlayerComponents();
    opponents::RegisterOpponentsComponents();
}

namespace {
/// Where the player's own files live ($XDG_DATA_HOME/chainbreak): a gamecontrollerdb.txt there
/// teaches the game controllers SDL does not know.
std::filesystem::path UserDataFolder() {
    return std::filesystem::path(engine::PreferencesStore::DefaultPath("chainbreak")).parent_path();
}
}  // namespace

// ---- outside services ----

struct GameHost::Services {
    // The analytics and social services are built on the fan-out, so whatever they send reaches
    // the file and the recorder, whichever of them were added.
    explicit Services(const ServiceOptions& o) : ads(o.ads), analytics(sinks), social(sinks) {
        if (!o.analyticsFile.empty()) {
            file = std::make_unique<platform::JsonlEventFile>(o.analyticsFile);
            sinks.Add(*file);
        }
        if (o.record) sinks.Add(recorder);
    }
    void NewLaunch(std::uint64_t seed) {
        ads.NewLaunch(seed);
        analytics.NewLaunch();
        social.NewLaunch();
    }
    // Declaration order matters: the fan-out is built before the two services that take it, and
    // destroyed before the file and recorder added to it.
    platform::AdsSimulator ads;
    platform::EventRecorder recorder;
    std::unique_ptr<platform::JsonlEventFile> file;
    platform::EventFanOut sinks;
    platform::LocalAnalytics analytics;
    platform::LocalSocial social;
};

ServiceOptions DriverServices() {
    ServiceOptions s;
    s.ads.finishOnCountdown = false;
    return s;
}

// Starts from the driver's settings and loosens them for a player, so both modes share the ad
// options.
ServiceOptions ServicesFor(const LaunchOptions& o, bool driving) {
    ServiceOptions s = DriverServices();
    s.ads.rewarded = s.ads.interstitial = platform::ParseAdAvailability(o.ads).value_or(platform::AdAvailability::Ready);
    s.ads.videoSeconds = o.adSeconds;
    s.ads.seed = o.seed;
    if (!driving) {
        s.ads.finishOnCountdown = true;
        s.record = false;  // nobody reads them: a long session would only fill memory
    }
    // Returning here leaves the file path empty, which keeps Services from creating a file.
    if (o.noAnalytics) return s;
    if (!o.analyticsPath.empty()) s.analyticsFile = o.analyticsPath;
    else if (!driving) {
        s.analyticsFile = platform::JsonlEventFile::DefaultPath("chainbreak");
        if (s.analyticsFile.empty()) spdlog::warn("analytics: no home folder to keep the analytics file in; events are not saved");
    }
    return s;
}

GameHost::GameHost() = default;
// Defaulted here and not in the header because destroying the services pointer needs the complete
// Services type.
GameHost::~GameHost() = default;

void GameHost::ConfigureServices(const ServiceOptions& options) {
    assert(!world_ && "the services are chosen before the first launch");
    services_ = std::make_unique<Services>(options);
}

// These four accessors need the services to exist: call them after ConfigureServices or the first
// Launch.
platform::AdsSimulator& GameHost::ads() { return services_->ads; }
platform::EventRecorder& GameHost::events() { return services_->recorder; }
platform::LocalAnalytics& GameHost::analytics() { return services_->analytics; }
platform::LocalSocial& GameHost::social() { return services_->social; }

GameHost::OpenOutcome GameHost::Open(const std::string& contentDir, const std::string& prefsPath, bool temporaryPrefs) {
    OpenOutcome out;
    // The content is read first, so a bad content folder fails before the store is touched.
    auto r = engine::Project::Load(contentDir, project_);
    if (!r.ok()) {
        out.error = r.Format();
        return out;
    }
    auto opened = temporaryPrefs ? prefs_.OpenTemporary() : prefs_.Open(prefsPath);
    if (!opened) {
        out.error = "preferences: " + opened.message;
        return out;
    }
    // A recovered store is still a success; the caller just gets a notice to show.
    if (opened.status == engine::PreferencesStore::OpenResult::Recovered) out.notice = "preferences: " + opened.message;
    engine::SetActivePreferences(&prefs_);
    out.ok = true;
    return out;
}

void GameHost::ConfigureScreen(engine::ScreenOptions options) {
    assert(!world_ && "the screen is chosen before the first launch");
    screen_ = std::make_unique<engine::Screen>(std::move(options));
}

engine::LoadResult GameHost::Launch(std::uint64_t seed) {
    RegisterComponents();
    // The services are created once, here at the latest, and kept by later launches.
    if (!services_) ConfigureServices(DriverServices());
    world_ = std::make_unique<engine::World>(project_);
    // Seeded before the subsystems and templates, so that anything drawing from the world's
    // generator during set-up repeats for the same seed.
    world_->random().Seed(seed);
    engine::InstallPhysics(*world_);
    // Static colliders under a NavStatic are level geometry for the navigation bake.
    engine::InstallNavigation(*world_).AddGeometrySource(engine::AddStaticColliderGeometry);
    engine::InstallAudio(*world_, {.contentDir = project_.contentDir, .headless = screen_->headless()});
    engine::InstallRendering(*world_, *screen_);
    // Gamepads only with a window: headless runs must not depend on what is plugged in.
    engine::InstallInput(*world_, {.controllers = !screen_->headless(),
                                   .mappingFolders = {project_.contentDir, UserDataFolder()}});
    engine::ui::InstallUi(*world_, {.contentDir = project_.contentDir}).AddLayer(AdsOverlay(services_->ads));
    platform::InstallHaptics(*world_);
    // The services are reset for this launch before the subsystems that hand them to the world are
    // added.
    services_->NewLaunch(seed);
    world_->AddSubsystem(std::make_unique<platform::AdsSubsystem>(services_->ads));
    world_->AddSubsystem(std::make_unique<platform::AnalyticsSubsystem>(services_->analytics, services_->social));
    services_->ads.Init();
    // Capturing the host is sound because it owns the world and can be neither copied nor moved.
    world_->commitPreferences = [this] { prefs_.Commit(); };
    world_->checkpointPreferences = [this] { prefs_.Checkpoint(); };
    // Templates load last, once component types and subsystems are in place; their errors become
    // the launch's result.
    return world_->templates().LoadAll();
}

void GameHost::Quit() {
    if (world_) world_->Quit();
}

engine::LoadResult GameHost::Relaunch(std::uint64_t seed) {
    Quit();
    // The old world goes before Launch builds the next, so two worlds never share the store.
    world_.reset();
    return Launch(seed);
}

void GameHost::Close() {
    // The order matters: quitting may still commit preferences, so the store closes only after the
    // world is gone, and the global pointer is cleared last.
    Quit();
    world_.reset();
    prefs_.Close();
    engine::SetActivePreferences(nullptr);
}

}  // namespace app

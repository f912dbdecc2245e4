#pragma once
// One launch of the game: the preferences store, the project, the world and its
// subsystems. A relaunch (driver) quits and builds a fresh world on the same store.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/prefs/PreferencesStore.h"
#include "engine/render/Screen.h"
#include "platform/ads/AdsSimulator.h"
#include "platform/analytics/EventRecorder.h"
#include "platform/analytics/LocalAnalytics.h"
#include "platform/analytics/LocalSocial.h"

namespace app {

struct LaunchOptions;

/// How the outside services behave for this process (docs/services.md).
struct ServiceOptions {
    platform::AdsSimulator::Settings ads;
    std::filesystem::path analyticsFile;  ///< empty: no analytics file
    bool record = true;                   ///< keep every event in memory for the driver's `events`
};
/// The driver's and the tests': videos wait for `ads.finish`, events are recorded, no file.
ServiceOptions DriverServices();
/// From the command line: players get videos that end by themselves and the analytics file
/// (the XDG place unless --analytics or --no-analytics); the driver gets DriverServices(),
/// with a file only for --analytics. --ads, --ad-seconds and --seed apply to both.
ServiceOptions ServicesFor(const LaunchOptions& o, bool driving);

class GameHost {
public:
    GameHost();
    ~GameHost();

    /// Opens the store (moving a corrupt one aside) and reads the project. On failure
    /// `error` says why and the caller exits 1.
    struct OpenOutcome {
        bool ok = false;
        std::string error;
        std::string notice;  ///< e.g. a corrupt store moved aside: printed on standard error
    };
    OpenOutcome Open(const std::string& contentDir, const std::string& prefsPath, bool temporaryPrefs);

    /// What the game draws into (a window, or offscreen when headless); set before Launch.
    /// It outlives relaunches. Headless, nothing opens until a picture is asked for.
    void ConfigureScreen(engine::ScreenOptions options);
    engine::Screen& screen() { return *screen_; }

    /// A new world with no scene loaded and clocks at 0; every template is loaded and
    /// checked, so broken content stops the launch.
    engine::LoadResult Launch(std::uint64_t seed);
    /// Quit hooks, then the last commit and a checkpoint.
    void Quit();
    /// Quit, drop the world, launch again on the same store.
    engine::LoadResult Relaunch(std::uint64_t seed);
    void Close();  ///< Quit and close the store

    engine::World* world() { return world_.get(); }
    engine::PreferencesStore& prefs() { return prefs_; }
    const engine::Project& project() const { return project_; }

    /// The outside services, chosen before the first Launch (DriverServices() when never
    /// chosen). They live as long as the host: each launch starts them afresh and joins
    /// them to its world, and what a quit sent is still recorded after a relaunch.
    void ConfigureServices(const ServiceOptions& options);
    platform::AdsSimulator& ads();
    platform::EventRecorder& events();
    platform::LocalAnalytics& analytics();
    platform::LocalSocial& social();

private:
    struct Services;
    engine::PreferencesStore prefs_;
    engine::Project project_;
    // Declared before the world: the world's render subsystem draws into it.
    std::unique_ptr<engine::Screen> screen_ = [] {
        engine::ScreenOptions headless;
        headless.display.headless = true;
        return std::make_unique<engine::Screen>(headless);
    }();
    // Declared before the world: its objects may still talk to them while it is destroyed.
    std::unique_ptr<Services> services_;
    std::unique_ptr<engine::World> world_;
};

/// Registers every component type of the engine and the game, once.
void RegisterComponents();

}  // namespace app

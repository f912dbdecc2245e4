#pragma once
// One launch of the game: the preferences store, the project, the world and its
// subsystems. A relaunch (driver) quits and builds a fresh world on the same store.
#include <memory>
#include <string>

#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/prefs/PreferencesStore.h"
#include "engine/render/Screen.h"

namespace app {

class GameHost {
public:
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

private:
    engine::PreferencesStore prefs_;
    engine::Project project_;
    // Declared before the world: the world's render subsystem draws into it.
    std::unique_ptr<engine::Screen> screen_ = [] {
        engine::ScreenOptions headless;
        headless.display.headless = true;
        return std::make_unique<engine::Screen>(headless);
    }();
    std::unique_ptr<engine::World> world_;
};

/// Registers every component type of the engine and the game, once.
void RegisterComponents();

}  // namespace app

#include "app/GameHost.h"

#include <cassert>
#include <filesystem>
#include <spdlog/spdlog.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneLoader.h"
#include "engine/nav/Navigation.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Rendering.h"

namespace app {

void RegisterComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // One line per module as modules bring components; the engine core registers Transform itself.
    engine::RegisterNavigationComponents();
    engine::Types().Register<engine::AudioSource>("AudioSource");
    engine::RegisterRenderComponents();
}

GameHost::OpenOutcome GameHost::Open(const std::string& contentDir, const std::string& prefsPath, bool temporaryPrefs) {
    OpenOutcome out;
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
    world_ = std::make_unique<engine::World>(project_);
    world_->random().Seed(seed);
    engine::InstallNavigation(*world_);
    engine::InstallAudio(*world_, {.contentDir = project_.contentDir});
    engine::InstallRendering(*world_, *screen_);
    world_->commitPreferences = [this] { prefs_.Commit(); };
    world_->checkpointPreferences = [this] { prefs_.Checkpoint(); };
    return world_->templates().LoadAll();
}

void GameHost::Quit() {
    if (world_) world_->Quit();
}

engine::LoadResult GameHost::Relaunch(std::uint64_t seed) {
    Quit();
    world_.reset();
    return Launch(seed);
}

void GameHost::Close() {
    Quit();
    world_.reset();
    prefs_.Close();
    engine::SetActivePreferences(nullptr);
}

}  // namespace app

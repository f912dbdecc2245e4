#pragma once
// The game's own player, officer and prison templates (content/templates) in one World with
// physics, navigation, input and headless audio, the real player and opponent classes, and
// stand-ins for the level controller and the camera rig that record what reaches them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/EventPump.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/Navigation.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Rendering.h"
#include "opponents/OpponentsComponents.h"
#include "player/PlayerComponents.h"
#include "tests/physics/SceneFixture.h"

namespace actors_test {

using nlohmann::json;
using physics_test::V;

/// The level controller as the actors use it.
class StubLevel : public engine::Component {
public:
    static inline int youWin = 0, youLose = 0;
    bool StartGame = true;
    bool Lose = false;
    bool SceneGuide = false;
    bool CountMoney = false;
    int BrickTimer = 0;
    std::vector<int> TimerGettingUpPolice{5};
    std::vector<int> PoliceTypes;  ///< officer kind by "LengthDataPolice": 0 Nothing, 1 Normal, 2.. the bosses
    void YouWin() { ++youWin; }
    void YouLose() {
        ++youLose;
        Lose = true;
    }
    void Haptic(std::string) {}
    void EnabledSiren() {}
    void PlayGame() { StartGame = true; }
    static void Describe(engine::TypeInfo<StubLevel>& t) {
        t.Field("StartGame", &StubLevel::StartGame)
            .Field("Lose", &StubLevel::Lose)
            .Field("SceneGuide", &StubLevel::SceneGuide)
            .Field("CountMoney", &StubLevel::CountMoney)
            .Field("BrickTimer", &StubLevel::BrickTimer)
            .Field("TimerGettingUpPolice", &StubLevel::TimerGettingUpPolice)
            .Field("PoliceTypes", &StubLevel::PoliceTypes)
            .Op("YouWin", &StubLevel::YouWin)
            .Op("YouLose", &StubLevel::YouLose)
            .Op("Haptic", &StubLevel::Haptic)
            .Op("EnabledSiren", &StubLevel::EnabledSiren)
            .Op("PlayGame", &StubLevel::PlayGame);
    }
};

/// The camera rig's request flags.
class StubCamera : public engine::Component {
public:
    bool UnFollowCharacter = false, FollowVehicle = false, ZoomIn = false, ZoomOut = false;
    static void Describe(engine::TypeInfo<StubCamera>& t) {
        t.Field("UnFollowCharacter", &StubCamera::UnFollowCharacter)
            .Field("FollowVehicle", &StubCamera::FollowVehicle)
            .Field("ZoomIn", &StubCamera::ZoomIn)
            .Field("ZoomOut", &StubCamera::ZoomOut);
    }
};

/// The shuriken as the player aims it: its target and whether it goes through.
class StubRicochet : public engine::Component {
public:
    engine::Ref<engine::Transform> Target;
    bool Penetrate = false;
    static void Describe(engine::TypeInfo<StubRicochet>& t) {
        t.Field("Target", &StubRicochet::Target).Field("Penetrate", &StubRicochet::Penetrate);
    }
};

inline std::filesystem::path ContentDir() {
    // ctest names the content folder; run by hand, the one beside this source tree.
    const char* env = std::getenv("CHAINBREAK_CONTENT");
    return env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "content";
}

class ActorsFixture : public physics_test::SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterRenderComponents();
        engine::RegisterNavigationComponents();
        engine::Types().Register<engine::AudioSource>("AudioSource");
        player::RegisterPlayerComponents();
        opponents::RegisterOpponentsComponents();
        engine::Types().Register<StubLevel>("MainGame");
        engine::Types().Register<StubCamera>("MainCamera");
        engine::Types().Register<StubRicochet>("Ricochet");
        StubLevel::youWin = StubLevel::youLose = 0;
        namespace fs = std::filesystem;
        const fs::path content = ContentDir();
        for (const char* folder : {"templates/player", "templates/officers", "templates/prison", "templates/props", "looks",
                                   "animators", "sounds"})
            fs::copy(content / folder, dir / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The coin effect is a HUD picture flying to the counter: a plain object here.
        Template("FX Money", {{"name", "FX Money"}});
        beforeLoad = [this](engine::World& w) {
            engine::InstallInput(w);
            engine::InstallAudio(w, {.contentDir = dir, .headless = true});
            engine::InstallNavigation(w);
        };
        engine::Prefs().SetInt("Sound", 1);
        engine::Prefs().SetInt("LengthDataPolice", 0);
    }

    void Key(const char* k, bool down) { world->Get<engine::EventPump>()->Inject(engine::KeyEvent{down, k, false}); }
    /// The clips heard since the last call, oldest first.
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const engine::PlayedSound& p : world->Get<engine::AudioSystem>()->TakePlayed()) out.push_back(p.clip);
        return out;
    }
    static int Count(const std::vector<std::string>& heard, const std::string& clip) {
        int n = 0;
        for (const auto& h : heard) n += h == clip;
        return n;
    }
};

// ---- scene building blocks -------------------------------------------------------------------

inline json Level() {
    return {{"name", "Level"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}}}}};
}

inline json Camera() {
    return {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", {{{"type", "MainCamera"}}}}};
}

/// A static walkable 40 × 1 × 40 m slab whose top is at y = 0.
inline json Ground() {
    return {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
            {"components", {{{"type", "BoxCollider"}, {"size", V(40, 1, 40)}}, {{"type", "NavStatic"}, {"size", V(40, 1, 40)}}}}};
}

inline json Placed(const std::string& name, const std::string& tmpl, json at, json rotation = V(0, 0, 0)) {
    return {{"name", name}, {"template", tmpl}, {"position", at}, {"rotation", rotation}};
}

}  // namespace actors_test

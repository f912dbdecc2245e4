#pragma once
// The weapon and the breakable props in a World built from scene JSON with physics, beside
// small stand-ins for the classes they call by name (the level controller, officers, prisons and prison parts), which record what reaches them.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Rendering.h"
#include "player/Character.h"
#include "player/PlayerComponents.h"
#include "tests/physics/SceneFixture.h"

namespace player_test {

using nlohmann::json;
using physics_test::V;

/// Everything the stand-ins heard, in order: "Haptic Heavy", "Death Officer", "Chase Officer", "Open Prison".
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> log;
    return log;
}

/// The level controller as the weapon reads it.
class StubLevel : public engine::Component {
public:
    bool StartGame = true;
    bool Lose = false;
    int BrickTimer = 0;
    bool CountMoney = false;
    engine::ObjectRef Character;
    void Haptic(std::string kind) { Calls().push_back("Haptic " + kind); }
    /// Starts play, as the real controller does on the first stick input.
    void PlayGame() {
        Calls().push_back("PlayGame");
        StartGame = true;
    }
    void YouLose() { Calls().push_back("YouLose"); }
    void EnabledSiren() { Calls().push_back("EnabledSiren"); }
    static void Describe(engine::TypeInfo<StubLevel>& t) {
        t.Field("StartGame", &StubLevel::StartGame)
            .Field("Lose", &StubLevel::Lose)
            .Field("BrickTimer", &StubLevel::BrickTimer)
            .Field("CountMoney", &StubLevel::CountMoney)
            .Field("Character", &StubLevel::Character)
            .Op("Haptic", &StubLevel::Haptic)
            .Op("PlayGame", &StubLevel::PlayGame)
            .Op("YouLose", &StubLevel::YouLose)
            .Op("EnabledSiren", &StubLevel::EnabledSiren);
    }
};

/// The player is the real one: the weapon reads its Win, Connect and PointChildBall.
using StubCharacter = player::Character;

/// An officer: its armour, whether it is down, and the two operations the weapon calls.
class StubPolice : public engine::Component {
public:
    int Health = 0;
    bool DeathPolice = false;
    /// Thrown away from `point` (the real officer takes the transform to push from).
    void Death(engine::Ref<engine::Transform> point) {
        Calls().push_back("Death " + gameObject().name + " from " + (point ? point->gameObject().name : "nothing"));
        if (Health > 0) --Health;
        else DeathPolice = true;
    }
    void ChaseCharacter() { Calls().push_back("Chase " + gameObject().name); }
    static void Describe(engine::TypeInfo<StubPolice>& t) {
        t.Field("Health", &StubPolice::Health)
            .Field("DeathPolice", &StubPolice::DeathPolice)
            .Op("Death", &StubPolice::Death)
            .Op("ChaseCharacter", &StubPolice::ChaseCharacter);
    }
};

class StubPrison : public engine::Component {
public:
    void Open() { Calls().push_back("Open " + gameObject().name); }
    static void Describe(engine::TypeInfo<StubPrison>& t) { t.Op("Open", &StubPrison::Open); }
};

class StubPrisonAccessories : public engine::Component {
public:
    engine::ClipRef ClipExpload;
    static void Describe(engine::TypeInfo<StubPrisonAccessories>& t) { t.Field("ClipExpload", &StubPrisonAccessories::ClipExpload); }
};

class PlayerFixture : public physics_test::SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterRenderComponents();
        engine::RegisterNavigationComponents();
        engine::Types().Register<engine::AudioSource>("AudioSource");
        player::RegisterPlayerComponents();
        engine::Types().Register<StubLevel>("MainGame");
        engine::Types().Register<StubPolice>("Police");
        engine::Types().Register<StubPrison>("Prison");
        engine::Types().Register<StubPrisonAccessories>("PrisonAccessories");
        Calls().clear();
    }

    /// Calls heard since the last Take, and forget them.
    static std::vector<std::string> TakeCalls() {
        std::vector<std::string> out;
        out.swap(Calls());
        return out;
    }
    static int CountOf(const std::vector<std::string>& calls, const std::string& prefix) {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    int Bodies() { return int(world->FindObjectsOfType<engine::Rigidbody>().size()); }
    int Boxes() { return int(world->FindObjectsOfType<engine::BoxCollider>().size()); }
};

// ---- scene building blocks -------------------------------------------------------------------

/// The level controller; `character` names its player object (none when empty).
inline json Level(bool startGame = true, int brickTimer = 0, const std::string& character = "Player") {
    json controller = {{"type", "MainGame"}, {"StartGame", startGame}, {"BrickTimer", brickTimer}};
    if (!character.empty()) controller["Character"] = character;
    return {{"name", "Level"}, {"tag", "MainGame"}, {"components", json::array({controller})}};
}

/// The player at `at`: a kinematic body with a Connect point 0.5 m up and a PointChildBall.
inline json Player(json at = V(0, 1, -6)) {
    return {{"name", "Player"}, {"tag", "Character"}, {"position", at},
            {"components",
             {{{"type", "Rigidbody"}, {"isKinematic", true}},
              {{"type", "SphereCollider"}, {"radius", 0.3}},
              {{"type", "Character"}, {"Connect", "Player/Connect"}, {"PointChildBall", "Player/PointChildBall"}}}},
            {"children", {{{"name", "Connect"}, {"position", V(0, 0.5f, 0)}}, {{"name", "PointChildBall"}}}}};
}

/// A ball of radius 0.5 m, 30 kg, floating (no gravity) unless `gravity`, with its Connect on top.
inline json Ball(json at, bool gravity = false) {
    json bomb = {{"type", "Bomb"},        {"Connect", "Ball/Connect"}, {"Slash_Fire", "Spark"},
                 {"FX_Blood", "Blood"},   {"Smoke_Toon", "Toon"},      {"Smoke", "Dust"},
                 {"ClipWalls", "wall_shatter"}, {"ClipCage", "ball_hit"}};
    json connect = {{"name", "Connect"}, {"position", V(0, 0.5f, 0)},
                    {"components", {{{"type", "BoxCollider"}, {"enabled", false}, {"size", V(0.2f, 0.2f, 0.2f)}}}}};
    return {{"name", "Ball"}, {"tag", "Bomb"}, {"position", at},
            {"components",
             {{{"type", "Rigidbody"}, {"mass", 30}, {"useGravity", gravity}},
              {{"type", "SphereCollider"}, {"radius", 0.5}},
              {{"type", "AudioSource"}},
              bomb}},
            {"children", json::array({connect})}};
}

/// A wall recipe 2 m wide, 1 m high, one 0.3 m brick deep, its base centred at `at`.
inline json Wall(const std::string& name, json at, float force = 20, json extra = json::object()) {
    json recipe = {{"type", "BrickRecipe"}, {"size", V(2, 1, 0.3f)}, {"brickSize", V(0.5f, 0.5f, 0.3f)}, {"stagger", 0}};
    recipe.update(extra);
    return {{"name", name}, {"tag", "Bricks"}, {"position", at},
            {"components",
             {{{"type", "BoxCollider"}}, {{"type", "NavMeshObstacle"}}, {{"type", "ExplosionForce"}, {"Force", force}}, recipe}}};
}

/// An officer stand-in: a light floating body, so a heavy ball keeps its speed through him.
inline json Officer(const std::string& name, json at, int health = 0) {
    return {{"name", name}, {"tag", "Police"}, {"position", at},
            {"components",
             {{{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
              {{"type", "SphereCollider"}, {"radius", 0.4}},
              {{"type", "Police"}, {"Health", health}}}}};
}

}  // namespace player_test

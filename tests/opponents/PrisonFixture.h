#pragma once
// Prisons, prisoners, doors and the escape vehicle in a World built from scene JSON with
// physics and navigation, beside stand-ins for the level controller and the player that
// record what reaches them.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/nav/Navigation.h"
#include "engine/render/Rendering.h"
#include "opponents/OpponentsComponents.h"
#include "player/BrickRecipe.h"
#include "player/Bricks.h"
#include "player/ExplosionForce.h"
#include "tests/physics/SceneFixture.h"

namespace opponents_test {

using nlohmann::json;
using physics_test::V;

/// Everything the stand-ins heard, in order: "YouWin", "GoToVehicle", "SoundEscape".
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> log;
    return log;
}

class StubLevel : public engine::Component {
public:
    int BrickTimer = 0;
    void YouWin() { Calls().push_back("YouWin"); }
    void Haptic(std::string) {}
    static void Describe(engine::TypeInfo<StubLevel>& t) {
        t.Field("BrickTimer", &StubLevel::BrickTimer).Op("YouWin", &StubLevel::YouWin).Op("Haptic", &StubLevel::Haptic);
    }
};

class StubCharacter : public engine::Component {
public:
    void GoToVehicle() { Calls().push_back("GoToVehicle"); }
    void SoundEscape() { Calls().push_back("SoundEscape"); }
    static void Describe(engine::TypeInfo<StubCharacter>& t) {
        t.Op("GoToVehicle", &StubCharacter::GoToVehicle).Op("SoundEscape", &StubCharacter::SoundEscape);
    }
};

class PrisonFixture : public physics_test::SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterRenderComponents();
        engine::RegisterNavigationComponents();
        engine::Types().Register<engine::AudioSource>("AudioSource");
        // Only the breakable-prop pieces of the player's module: its own player class would
        // take the name the stand-in below answers to.
        engine::Types().Register<player::ExplosionForce>("ExplosionForce");
        engine::Types().Register<player::Bricks>("Bricks");
        engine::Types().Register<player::BrickRecipe>("BrickRecipe");
        opponents::RegisterOpponentsComponents();
        engine::Types().Register<StubLevel>("MainGame");
        engine::Types().Register<StubCharacter>("Character");
        beforeLoad = [](engine::World& w) { engine::InstallNavigation(w); };
        Calls().clear();
    }
    static int CountOf(const std::string& call) {
        int n = 0;
        for (const auto& c : Calls()) n += c == call;
        return n;
    }
};

// ---- scene building blocks -------------------------------------------------------------------

inline json Level() {
    return {{"name", "Level"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}}}}};
}

inline json Player(json at = V(6, 0, -6)) {
    return {{"name", "Player"}, {"tag", "Character"}, {"position", at}, {"components", {{{"type", "Character"}}}}};
}

/// A static walkable 40 × 1 × 40 m slab whose top is at y = 0.
inline json Ground() {
    return {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
            {"components", {{{"type", "BoxCollider"}, {"size", V(40, 1, 40)}}, {{"type", "NavStatic"}, {"size", V(40, 1, 40)}}}}};
}

/// A held prisoner at `at`: agent off, a kinematic body so the stairs' trigger hears it.
inline json Prisoner(const std::string& name, json at) {
    return {{"name", name}, {"tag", "Prisonnier"}, {"position", at},
            {"components",
             {{{"type", "Rigidbody"}, {"isKinematic", true}},
              {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.6}, {"center", V(0, 0.8f, 0)}},
              {{"type", "NavMeshAgent"}, {"enabled", false}, {"speed", 6}, {"acceleration", 40}, {"radius", 0.3}},
              {{"type", "Prisonnier"}}}}};
}

/// A wall 2 m wide, 1 m high, one brick deep.
inline json Wall(const std::string& name, json at) {
    return {{"name", name}, {"tag", "Bricks"}, {"position", at},
            {"components",
             {{{"type", "BoxCollider"}},
              {{"type", "ExplosionForce"}, {"Force", 20}},
              {{"type", "BrickRecipe"}, {"size", V(2, 1, 0.3f)}, {"brickSize", V(0.5f, 0.5f, 0.3f)}, {"stagger", 0}}}}};
}

/// A prison at `at` holding `prisoners` (names, placed 1 m apart along x at z = `at`.z + 1),
/// with a front wall, a roof part and one cage of bars.
inline json PrisonAt(const std::string& name, json at, const std::vector<std::string>& prisoners) {
    json children = json::array();
    json refs = json::array();
    float x = -0.5f * float(prisoners.size() - 1);
    for (const auto& p : prisoners) {
        children.push_back(Prisoner(p, V(x, 0, 1)));
        refs.push_back(name + "/" + p);
        x += 1;
    }
    children.push_back(Wall("Front", V(0, 0, -1)));
    json part = Wall("Roof", V(0, 2.5f, 0));
    part["tag"] = "Prison_Accessories";
    part["components"].push_back({{"type", "PrisonAccessories"}});
    children.push_back(part);
    children.push_back({{"name", "Bars"}, {"position", V(0, 0, 2)},
                        {"components",
                         {{{"type", "BoxCollider"}, {"size", V(2, 2, 0.1f)}},
                          {{"type", "NavMeshObstacle"}},
                          {{"type", "Cage"}, {"Speed", 9}, {"Angle", V(-90, 0, 0)}, {"Collider", name + "/Bars"},
                           {"NMO", name + "/Bars"}}}}});
    return {{"name", name}, {"position", at},
            {"components", {{{"type", "Prison"}, {"Prisonnier", refs}, {"Cage", {name + "/Bars"}}}}},
            {"children", children}};
}

/// The vehicle at `at` with its boarding point 2 m behind it (−z), a stairs trigger there,
/// the top of the stairs 1 m up and `seats` seats across it.
inline json Car(json at, int seats) {
    json children = json::array({
        json{{"name", "Boarding"}, {"position", V(0, 0, -2.5f)}},
        json{{"name", "Top"}, {"position", V(0, 1, -1)}},
        json{{"name", "Steps"}, {"tag", "Stairs"}, {"position", V(0, 0.5f, -2)},
             {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(3, 1, 1.5f)}}}}},
    });
    json seatRefs = json::array();
    for (int i = 0; i < seats; ++i) {
        const std::string n = "Seat" + std::to_string(i);
        children.push_back({{"name", n}, {"position", V(-1.0f + float(i), 1, 0)}, {"rotation", V(0, 180, 0)}});
        seatRefs.push_back("Car/" + n);
    }
    return {{"name", "Car"}, {"tag", "Vehicle"}, {"position", at},
            {"components",
             {{{"type", "AudioSource"}},
              {{"type", "Vehicle"}, {"PointVehicle", "Car/Boarding"}, {"PointStairs", "Car/Top"}, {"PointSitting", seatRefs},
               {"Stairs", "Car/Steps"}}}},
            {"children", children}};
}

inline json EscapePoint(json at = V(0, 0, 18)) { return {{"name", "Point Vehicle Escape"}, {"position", at}}; }

}  // namespace opponents_test

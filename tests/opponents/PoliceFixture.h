/*
 * Builds small prison scenes as JSON and brings an officer to the point where a test can act on
 * him. SetUp registers the component types, putting the stubs under the type names that the scene
 * blocks use, and leaves a hook that installs navigation in the World. A test then passes the
 * blocks to Open and calls BeginPlay, which hands the officer his player and first patrol point
 * before letting him search. Catches are counted in a static that SetUp clears for each test.
 */
#pragma once
// Officers in a World built from scene JSON with physics and navigation, beside stand-ins for
// the level controller (its getting-up table) and the player (his flags and YouLose).
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/nav/Navigation.h"
#include "engine/render/Rendering.h"
#include "opponents/OpponentsComponents.h"
#include "opponents/Police.h"
#include "tests/physics/SceneFixture.h"

namespace police_test {

using nlohmann::json;
using physics_test::V;

// Holds data without behaviour: the scene JSON fills the table, and a test may switch SceneGuide
// on while the scene runs.
class StubLevel : public engine::Component {
public:
    std::vector<int> TimerGettingUpPolice;
    bool Lose = false;
    bool SceneGuide = false;
    static void Describe(engine::TypeInfo<StubLevel>& t) {
        t.Field("TimerGettingUpPolice", &StubLevel::TimerGettingUpPolice)
            .Field("Lose", &StubLevel::Lose)
            .Field("SceneGuide", &StubLevel::SceneGuide);
    }
};

/// The player as officers see him; YouLose sets Wasted, as the real one does.
class StubCharacter : public engine::Component {
public:
    // Static, so it can be read without finding the player, but it also outlives the World and has
    // to be zeroed in SetUp.
    static inline int youLose = 0;
    bool Wasted = false;
    bool Win = false;
    bool InvisibleFromPolice = false;
    bool ModePolice = false;
    bool ActiveTornado = false;
    bool ModeCyclops = false;
    // Counts each call even when Wasted is already set, so a repeated catch shows up as 2 instead
    // of being hidden by the flag.
    void YouLose(bool, bool) {
        ++youLose;
        Wasted = true;
    }
    static void Describe(engine::TypeInfo<StubCharacter>& t) {
        t.Field("Wasted", &StubCharacter::Wasted)
            .Field("Win", &StubCharacter::Win)
            .Field("InvisibleFromPolice", &StubCharacter::InvisibleFromPolice)
            .Field("ModePolice", &StubCharacter::ModePolice)
            .Field("ActiveTornado", &StubCharacter::ActiveTornado)
            .Field("ModeCyclops", &StubCharacter::ModeCyclops)
            .Op("YouLose", &StubCharacter::YouLose);
    }
};

class PoliceFixture : public physics_test::SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::RegisterRenderComponents();
        engine::RegisterNavigationComponents();
        engine::Types().Register<engine::AudioSource>("AudioSource");
        opponents::RegisterOpponentsComponents();
        engine::Types().Register<StubLevel>("MainGame");
        engine::Types().Register<StubCharacter>("Character");
        // Installation needs a World, which SetUp does not have, so it is deferred to a hook that
        // receives one.
        beforeLoad = [](engine::World& w) { engine::InstallNavigation(w); };
        StubCharacter::youLose = 0;
    }
    opponents::Police* Officer() { return Get<opponents::Police>("Officer"); }
    /// What the level controller does when play begins.
    void BeginPlay() {
        // Runs a frame before touching the officer. StopSearch is cleared last, because he is
        // loaded with it set and should not start searching before he has a player and a target.
        // The scene must hold objects named "Officer" and "Player".
        Step();
        opponents::Police* p = Officer();
        p->Character = At("Player");
        p->RandomPoint();
        p->StopSearch = false;
    }
};

// ---- scene building blocks -------------------------------------------------------------------

inline json Level(std::vector<int> timers = {1}) {
    return {{"name", "Level"}, {"tag", "MainGame"}, {"components", {{{"type", "MainGame"}, {"TimerGettingUpPolice", timers}}}}};
}

// The inner braces make one component object and the outer ones an array around it, which lets
// tests push further components. There is no collider here; a test that needs the player sensed
// adds one.
inline json Player(json at) {
    return {{"name", "Player"}, {"tag", "Character"}, {"position", at}, {"components", {{{"type", "Character"}}}}};
}

/// A static walkable 40 × 1 × 40 m slab whose top is at y = 0.
inline json Ground() {
    return {{"name", "Ground"}, {"position", V(0, -0.5f, 0)},
            {"components", {{{"type", "BoxCollider"}, {"size", V(40, 1, 40)}}, {{"type", "NavStatic"}, {"size", V(40, 1, 40)}}}}};
}

inline json PatrolPoints(const std::vector<json>& at) {
    // Starting from an explicit array keeps an empty list as [] instead of null.
    json children = json::array();
    for (std::size_t i = 0; i < at.size(); ++i) children.push_back({{"name", "P" + std::to_string(i)}, {"position", at[i]}});
    return {{"name", "All Point Patrol"}, {"children", children}};
}

/// An officer standing at `at`: kinematic body, standing and lying capsules, the field-of-view
/// box ahead of him; his suspicion sphere senses nothing (mask 0) unless a test says so.
inline json OfficerAt(json at, int mask = 0) {
    // The paths in the Police entry repeat the names of the root and its children, so renaming one
    // means changing both. He starts upright: the lying capsule is disabled, and the stars and
    // mark are inactive. The Radar box is 6 m deep and centred 3 m ahead, so it reaches from his
    // own position to 6 m in front, 3 m to each side. `mask` is a bit set of layers: 1 << 8 senses
    // layer 8.
    return {{"name", "Officer"}, {"tag", "Police"}, {"layer", 13}, {"position", at},
            {"components",
             {{{"type", "Rigidbody"}, {"isKinematic", true}},
              {{"type", "NavMeshAgent"}, {"speed", 2}, {"acceleration", 40}, {"radius", 0.35}},
              {{"type", "AudioSource"}},
              {{"type", "Police"}, {"Radar", "Officer/Radar"}, {"FX_StarStunned", "Officer/Stars"}, {"ExclamationMark", "Officer/Mark"},
               {"VerticalCapsule", {"Officer/Standing"}}, {"HorizontalCapsule", {"Officer/Lying"}},
               {"NMA", "Officer"}, {"WalkingSpeed", 2}, {"RunningSpeed", 5}, {"RadiusSuspicion", 3}, {"Mask", mask},
               {"StopSearch", true}}}},
            {"children",
             {{{"name", "Standing"}, {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.35}, {"height", 1.8}, {"center", V(0, 0.9f, 0)}}}}},
              {{"name", "Lying"}, {"components", {{{"type", "CapsuleCollider"}, {"enabled", false}, {"radius", 0.3}, {"height", 1.8}, {"center", V(0, 0.3f, 0)}}}}},
              {{"name", "Radar"}, {"position", V(0, 0.5f, 3)}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(6, 1, 6)}}}}},
              {{"name", "Stars"}, {"active", false}},
              {{"name", "Mark"}, {"active", false}}}}};
}

}  // namespace police_test

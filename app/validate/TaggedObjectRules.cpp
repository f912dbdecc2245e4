// The tag rules: the game finds its objects by tag (FindWithTag, CompareTag in collision
// handlers) and then uses a component it expects there. An object tagged without that
// component is silently skipped while playing (a wall the ball passes through, an officer
// who never moves), so the validator names it.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/validate/ContentRules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace app::validate {

namespace {

struct TagNeeds {
    const char* tag;
    std::vector<const char*> classes;  ///< registered component names, each required
    const char* why;
    bool pieces = false;   ///< breaks into its children, or a BrickRecipe that makes them
    bool trigger = false;  ///< a trigger collider on it
    bool solid = false;    ///< a collider on it that is not a trigger
};

// What the code looks up on each tag (level/, player/, opponents/).
const std::vector<TagNeeds>& Table() {
    static const std::vector<TagNeeds> table{
        {"MainGame", {"MainGame"}, "every script finds the level controller on it"},
        {"Character", {"Character", "PlayerController"}, "officers, prisoners, the vehicle and the camera find the player by it"},
        {"Police", {"Police"}, "the controller, the ball and the walls call the officer on it"},
        {"Prisonnier", {"Prisonnier"}, "the vehicle counts its passengers by it"},
        {"Vehicle", {"Vehicle"}, "prisoners and the player board it by this tag"},
        {"Bomb", {"Bomb", "Rigidbody"}, "the rope ties each ball it finds by this tag, and hits need the ball's speed"},
        {"Bricks", {"BoxCollider", "ExplosionForce"}, "a ball breaks a wall it touches: the hit needs the collider, the push the force", true},
        {"Tower", {"BoxCollider", "ExplosionForce"}, "a ball topples a tower it touches: the hit needs the collider, the push the force", true},
        {"Prison_Accessories", {"PrisonAccessories", "BoxCollider"}, "a ball breaks a prison part it touches and plays its sound"},
        {"Stairs", {}, "the player boards the vehicle on entering its stairs", false, true},
        {"Money", {}, "the player picks a coin up on entering it, and draws it in from nearby", false, true},
        {"Metals", {}, "a shattered wall's metal part comes off as its bars, its children", true},
        {"Door", {"Rigidbody"}, "a ball knocks a door it hits off its hinges by pushing its body"},
        {"Cage", {}, "the ball rings on cage bars it hits", false, false, true},
        {"Step", {}, "footsteps sound on ground a ray from the player finds", false, false, true},
        {"Joystick", {"VirtualJoystick"}, "the player reads the stick on it"},
        {"MainCamera", {"Camera"}, "the picture is drawn from it"},
    };
    return table;
}

bool HasCollider(const engine::GameObject& o, bool trigger) {
    for (const engine::Collider* c : o.GetComponents<engine::Collider>())
        if (c->isTrigger == trigger) return true;
    return false;
}

void Check(engine::World& world, const std::string& file, engine::GameObject& o, std::set<std::string>& seen, engine::LoadResult& out) {
    for (const TagNeeds& needs : Table()) {
        if (o.tag != needs.tag) continue;
        std::vector<std::string> missing;
        for (const char* c : needs.classes)
            if (!o.FindComponent(c)) missing.push_back(c);
        if (needs.pieces && o.transform().childCount() == 0 && !o.FindComponent("BrickRecipe")) missing.push_back("pieces (children or a BrickRecipe)");
        if (needs.trigger && !HasCollider(o, true)) missing.push_back("a trigger collider");
        if (needs.solid && !HasCollider(o, false)) missing.push_back("a collider that is not a trigger");
        if (missing.empty()) break;
        std::string list;
        for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
        // A template's object repeats in every scene placing it: one report, the first seen.
        std::string key = o.name + "\n" + o.tag + "\n" + list;
        if (!seen.insert(key).second) break;
        out.errors.push_back({file, world.PathOf(o), "tag",
                              fmt::format("tagged \"{}\" without {}: {}", needs.tag, list, needs.why)});
        break;
    }
    for (const engine::ObjectRef& c : o.transform().children())
        if (engine::GameObject* g = c.get()) Check(world, file, *g, seen, out);
}

}  // namespace

void CheckTaggedObjects(engine::World& world, const std::string& file, engine::GameObject& root, std::set<std::string>& seen,
                        engine::LoadResult& out) {
    Check(world, file, root, seen, out);
}

}  // namespace app::validate

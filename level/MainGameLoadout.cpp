// The loadout: what the player brings into a level, built from the preferences store in the
// controller's set-up, before any object of the scene starts (so every script that starts
// finds the player, the ball and the vehicle by tag). The outfit, vehicle and ball classes
// belong to other modules and are reached by registered name.
//
// Index keys ("Clothes", "Cars", "Balls") come from a store that a damaged file, an old build
// or the debug panel may have left pointing past a list, and a list may be empty while its
// items do not exist yet: either is logged with the key and the list, and the loadout falls
// back to entry 0 (for the twin-ball rig with no rig at all: the normal chain) instead of
// leaving the player without a body or crashing.
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/core/ByName.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "level/MainGame.h"
#include "level/ProgressKeys.h"

namespace level {

namespace {

bool On(std::string_view key) { return engine::Prefs().GetInt(key) == 1; }

/// A 3D vector field read by name; (0, 0, 0) when `c` is null or has no such vector field.
engine::Vec3 VecField(const engine::Component* c, std::string_view field) {
    const engine::FieldDesc* f = c ? c->type().FindField(field) : nullptr;
    if (!f || f->type.kind != engine::FieldType::Kind::Vec3) return {};
    return f->get(*c).v;
}

/// The first component of `className` on `o` or below it, depth first.
engine::Component* FindBelow(engine::GameObject* o, std::string_view className) {
    if (!o) return nullptr;
    if (engine::Component* c = engine::FindByClass(o, className)) return c;
    for (const engine::ObjectRef& child : o->transform().children())
        if (engine::Component* c = FindBelow(child.get(), className)) return c;
    return nullptr;
}

/// The template of `list` the index key names: entry 0 when the key points outside the list,
/// none when the list is empty or the entry names nothing (each logged once, naming both).
const engine::TemplateRef* Pick(const std::vector<engine::TemplateRef>& list, std::string_view key,
                                std::string_view listName) {
    const int i = engine::Prefs().GetInt(key);
    if (list.empty()) {
        spdlog::warn("loadout: {} is empty; nothing to spawn for \"{}\" = {}", listName, key, i);
        return nullptr;
    }
    std::size_t at = std::size_t(i);
    if (i < 0 || at >= list.size()) {
        spdlog::warn("loadout: \"{}\" = {} is outside {} ({} entries); using entry 0", key, i, listName, list.size());
        at = 0;
    }
    if (!list[at]) {
        spdlog::warn("loadout: {}[{}] names no template", listName, at);
        return nullptr;
    }
    return &list[at];
}

engine::GameObject* SpawnTemplate(const engine::TemplateRef* t) {
    return t ? engine::TheWorld().Spawn(t->name) : nullptr;
}

}  // namespace

void MainGame::BuildLoadout() {
    ManageCharacters();
    ManageCars();

    if (On(keys::PowerTwoBalls)) ManageTwoBalls();
    else if (On(keys::PowerLongRope)) ManageLongRope();
    else if (On(keys::PowerTornado)) ManageTornado();
    else if (On(keys::PowerCyclops)) ManageCyclops();
    else ManageNormalChain();

    if (On(keys::PowerSpeedUp)) ManageSpeedUP();
    else if (On(keys::PowerHide)) ManageHideUP();
    else if (On(keys::PowerShuriken)) ManageModeShuriken();
}

void MainGame::ManageCharacters() {
    const engine::TemplateRef* outfit = Pick(AllCharacters, keys::Clothes, "AllCharacters");
    if (!outfit) return;  // `Character` stays whatever the scene holds
    // Placed where the outfit's own Character says, unturned, then given its own angles.
    engine::World& w = engine::TheWorld();
    engine::LoadResult errors;
    const engine::GameObject* proto = w.templates().Get(outfit->name, errors);
    const engine::Component* ownProto = engine::FindByClass(proto, "Character");
    engine::GameObject* player = w.Spawn(outfit->name, VecField(ownProto, "OriginalPosition"), engine::Quat());
    if (!player) return;
    player->transform().SetLocalEulerAngles(VecField(engine::FindByClass(player, "Character"), "OriginalRotation"));
    Character = player;
}

void MainGame::ManageCars() {
    engine::GameObject* car = SpawnTemplate(Pick(AllCars, keys::Cars, "AllCars"));
    if (!car) return;
    const engine::Component* vehicle = engine::FindByClass(car, "Vehicle");
    car->transform().SetPosition(VecField(vehicle, "OriginalPosition"));
    car->transform().SetLocalEulerAngles(VecField(vehicle, "OriginalRotation"));
}

namespace {

engine::Vec3 PlayerPosition(const engine::ObjectRef& character) {
    const engine::GameObject* p = character.get();
    return p ? p->transform().position() : engine::Vec3{};
}

/// Enlarges a spawned ball by "Size_Ball" percent of its own size, on all three axes.
void ScaleBall(engine::GameObject* ball) {
    if (!ball) return;
    const float s = ball->transform().localScale().x;
    const float k = float(engine::Prefs().GetInt(keys::SizeBall));
    const float scaled = s + s * k / 100;
    ball->transform().SetLocalScale({scaled, scaled, scaled});
}

/// Spawns a rope rig turned a quarter about +Y and moves it to the player by its rope's
/// `OffSetPosition` r: (player x + r.x, r.y, player z − r.z).
void PlaceRig(const engine::TemplateRef& rig, engine::Vec3 player) {
    if (!rig) {
        spdlog::warn("loadout: no rope rig template set");
        return;
    }
    engine::GameObject* o = engine::TheWorld().Spawn(rig.name);
    if (!o) return;
    o->transform().SetRotation(engine::Quat::Euler({0, 90, 0}));
    const engine::Vec3 r = VecField(FindBelow(o, "Rope"), "OffSetPosition");
    o->transform().SetPosition({player.x + r.x, r.y, player.z - r.z});
}

}  // namespace

void MainGame::ManageNormalChain() {
    engine::GameObject* ball = SpawnTemplate(Pick(AllBalls, keys::Balls, "AllBalls"));
    if (ball) {
        const engine::Component* bomb = engine::FindByClass(ball, "Bomb");
        ball->transform().SetPosition(VecField(bomb, "OriginalPosition"));
        ball->transform().SetLocalEulerAngles(VecField(bomb, "OriginalRotation"));
    }
    PlaceRig(ChainTemplate, PlayerPosition(Character));
    ScaleBall(ball);
}

void MainGame::ManageLongRope() {
    const engine::Vec3 player = PlayerPosition(Character);
    engine::GameObject* ball = SpawnTemplate(Pick(AllBalls, keys::Balls, "AllBalls"));
    if (ball) {
        const engine::Component* bomb = engine::FindByClass(ball, "Bomb");
        const engine::Vec3 b = VecField(bomb, "OffSetPosition");
        ball->transform().SetPosition({player.x - b.x, b.y, player.z - b.z});
        ball->transform().SetLocalEulerAngles(VecField(bomb, "OriginalRotation"));
    }
    PlaceRig(RopeTemplate, player);
    engine::SetField(engine::FindByClass(Character.get(), "PlayerController"), "moveSpeed",
                     engine::Value::Float(kPowerMoveSpeed));
    ScaleBall(ball);
}

void MainGame::ManageTwoBalls() {
    const engine::TemplateRef* rig = Pick(AllBallsRotation, keys::Balls, "AllBallsRotation");
    if (!rig) {
        // A power the player chose must still leave him armed.
        spdlog::warn("loadout: no twin-ball rig; the level gets the normal chain");
        ManageNormalChain();
        return;
    }
    engine::TheWorld().Spawn(rig->name, PlayerPosition(Character), engine::Quat());
}

void MainGame::ManageTornado() {
    engine::SetField(engine::FindByClass(Character.get(), "PlayerController"), "moveSpeed",
                     engine::Value::Float(kPowerMoveSpeed));
    engine::SetField(engine::FindByClass(Character.get(), "Character"), "ModeTornado", engine::Value::Bool(true));
}

void MainGame::ManageCyclops() {
    engine::SetField(engine::FindByClass(Character.get(), "Character"), "ModeCyclops", engine::Value::Bool(true));
}

void MainGame::ManageSpeedUP() {
    engine::SetField(engine::FindByClass(Character.get(), "PlayerController"), "moveSpeed",
                     engine::Value::Float(kPowerMoveSpeed));
}

void MainGame::ManageHideUP() {
    engine::SetField(engine::FindByClass(Character.get(), "Character"), "ModePolice", engine::Value::Bool(true));
}

void MainGame::ManageModeShuriken() {
    engine::Component* c = engine::FindByClass(Character.get(), "Character");
    engine::SetField(c, "ModeAttackPolice", engine::Value::Bool(true));
    engine::SetField(c, "TypeOfAttack", engine::Value::Int(0));
}

}  // namespace level

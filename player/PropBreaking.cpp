#include "player/PropBreaking.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "player/Bricks.h"
#include "engine/core/ByName.h"
#include "player/ExplosionForce.h"

namespace player {

// Reaching other modules' classes by registered name (engine/core/ByName.h).
using engine::CallOp;
using engine::FindAnyByClass;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;
using engine::SetField;

namespace {

/// The children of `o` as they are now: the procedures detach them while they walk.
std::vector<engine::ObjectRef> ChildrenNow(const engine::GameObject& o) { return o.transform().children(); }

/// Turns `piece` into a loose body: active, a box collider, a 0.01 kg body, the push (when
/// `push` > 0), the debris behaviour, out from under its parent (keeping its world pose).
void BreakOff(engine::GameObject& piece, engine::Vec3 centre, float push) {
    if (!piece.activeSelf()) piece.SetActive(true);
    if (!piece.GetComponent<engine::BoxCollider>()) piece.AddComponent<engine::BoxCollider>();
    auto* rb = piece.GetComponent<engine::Rigidbody>();
    if (!rb) rb = piece.AddComponent<engine::Rigidbody>();
    rb->mass = kPieceMass;
    rb->isKinematic = false;
    if (push > 0) rb->AddExplosionForce(push, centre, 0.0f);
    if (!piece.GetComponent<Bricks>()) piece.AddComponent<Bricks>();
    piece.transform().SetParent(nullptr, true);
}

/// The dust cloud over a broken prop, its emitter shape fitted to the prop's box.
void SpawnSmoke(const engine::GameObject& prop, const std::string& smoke, bool placeOnCollider) {
    if (smoke.empty()) return;
    engine::Transform& t = prop.transform();
    engine::GameObject* cloud = prop.world().Spawn(smoke, t.position(), t.rotation());
    if (!cloud) return;
    auto* ps = cloud->GetComponentInChildren<engine::ParticleSystem>(true);
    if (!ps) return;
    const auto* box = prop.GetComponent<engine::BoxCollider>();
    // The emitter's unit box stretched over the prop: its scale, times the collider's size
    // when the prop is a recipe (scale 1, size in the collider).
    engine::Vec3 scale = t.localScale();
    if (box) scale = {scale.x * box->size.x, scale.y * box->size.y, scale.z * box->size.z};
    ps->shapeScale = scale;
    if (box && (placeOnCollider || box->center != engine::Vec3{})) ps->shapePosition = box->center;
}

float ForceOf(const engine::GameObject& prop) {
    const auto* f = prop.GetComponent<ExplosionForce>();
    return f ? f->Force : 0.0f;
}

void RemoveBlockers(engine::GameObject& prop) {
    if (auto* box = prop.GetComponent<engine::BoxCollider>()) prop.RemoveComponent(box);
    if (auto* obstacle = prop.GetComponent<engine::NavMeshObstacle>()) prop.RemoveComponent(obstacle);
}

}  // namespace

void AlertAllPolice() {
    engine::World* w = engine::World::Current();
    if (!w) return;
    for (engine::GameObject* officer : w->FindAllWithTag("Police")) CallOp(FindByClass(officer, "Police"), "ChaseCharacter");
}

void ShatterWall(engine::GameObject& wall, engine::Vec3 centre, float k, const std::string& smoke) {
    SpawnSmoke(wall, smoke, false);
    const bool pushes = wall.GetComponent<ExplosionForce>() != nullptr;
    const float push = k * ForceOf(wall);
    for (const engine::ObjectRef& ref : ChildrenNow(wall)) {
        engine::GameObject* child = ref.get();
        if (!child) continue;
        if (!child->activeSelf()) child->SetActive(true);
        if (child->CompareTag("Metals")) {
            // The bars come off; the frame they hang in stays and goes with the wall.
            for (const engine::ObjectRef& bar : ChildrenNow(*child))
                if (bar) BreakOff(*bar.get(), centre, push);
        } else {
            BreakOff(*child, centre, pushes ? push : 0.0f);
        }
    }
    if (engine::Transform* parent = wall.transform().parent()) CallOp(FindByClass(&parent->gameObject(), "Prison"), "Open");
    if (auto* mesh = wall.GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
    RemoveBlockers(wall);
    wall.world().Destroy(&wall, kPropRemoveDelay);
    AlertAllPolice();
}

void ToppleTower(engine::GameObject& tower, engine::Vec3 centre, float k, const std::string& smoke) {
    SpawnSmoke(tower, smoke, true);
    const float push = k * ForceOf(tower);
    for (const engine::ObjectRef& ref : ChildrenNow(tower))
        if (ref) BreakOff(*ref.get(), centre, push);
    RemoveBlockers(tower);
    tower.world().Destroy(&tower, kPropRemoveDelay);
    AlertAllPolice();
}

void BreakPrisonPart(engine::GameObject& part) {
    for (const engine::ObjectRef& ref : ChildrenNow(part))
        if (ref) BreakOff(*ref.get(), {}, 0.0f);
    RemoveBlockers(part);
    part.world().Destroy(&part);
}

}  // namespace player

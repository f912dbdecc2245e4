/*
 * Turns the running, non-trigger colliders of the visited objects into world-space meshes and
 * appends them to a NavGeometry. An object contributes only when no running Rigidbody sits on it
 * or above it and NavStaticOf finds a mark, whose walkable flag picks the surface.
 */
#include "engine/nav/ColliderGeometrySource.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavStatic.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderMesh.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

/// Whether a running Rigidbody on `o` or above carries `o`'s colliders.
bool OnABody(const GameObject& o) {
    // The walk starts at the object itself, and a disabled Rigidbody does not end it: a running
    // one further up still counts.
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (const Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return true;
    return false;
}

}  // namespace

void AddStaticColliderGeometry(World& world, NavGeometry& geometry) {
    world.ForEachObject(false, [&](GameObject& o) {
        const NavStatic* mark = nullptr;
        bool checked = false;
        for (const Collider* c : o.GetComponents<Collider>()) {
            if (!c->isActiveAndEnabled() || c->isTrigger) continue;
            // Both lookups hold for the whole object, so they run once, and only after a usable
            // collider turns up.
            if (!checked) {
                checked = true;
                mark = OnABody(o) ? nullptr : NavStaticOf(o);
            }
            if (!mark) return;
            ColliderMesh mesh = WorldMeshOf(*c);
            if (mesh.indices.empty()) continue;
            NavMeshInput in;
            in.name = world.PathOf(o) + ": " + c->type().name;
            in.vertices = std::move(mesh.vertices);
            in.indices = std::move(mesh.indices);
            in.surface = mark->walkable ? NavSurface::Walkable : NavSurface::Blocker;
            geometry.AddMesh(std::move(in));
        }
    });
}

}  // namespace engine

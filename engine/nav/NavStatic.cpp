/*
 * Supplies the navigation bake with boxes from NavStatic components, and answers whether an object
 * belongs to the static level. The lookup climbs the transform parents, while the box pass reads
 * an object's own components, so a parent's marker covers its children without giving them boxes.
 */
#include "engine/nav/NavStatic.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"

namespace engine {

void NavStatic::Describe(TypeInfo<NavStatic>& t) {
    t.Field("walkable", &NavStatic::walkable)
        .Field("box", &NavStatic::box)
        .Field("size", &NavStatic::size)
        .Field("center", &NavStatic::center);
}

const NavStatic* NavStaticOf(const GameObject& o) {
    for (Transform* t = &o.transform(); t; t = t->parent())
        for (const NavStatic* s : t->gameObject().GetComponents<NavStatic>())
            if (s->enabled()) return s;
    return nullptr;
}

void AddNavStaticBoxes(World& world, NavGeometry& geometry) {
    world.ForEachObject(false, [&](GameObject& o) {
        for (const NavStatic* s : o.GetComponents<NavStatic>()) {
            if (!s->enabled() || !s->box) continue;
            const Transform& t = o.transform();
            // A mirrored axis (negative scale or size) still spans the same extent.
            const Vec3 e = Scale(s->size, t.lossyScale());
            // Size 2 under scale -3 gives -6, hence a half extent of 3.
            const Vec3 half = Vec3{std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)} * 0.5f;
            geometry.AddBox(world.PathOf(o), t.TransformPoint(s->center), half, t.rotation(),
                            s->walkable ? NavSurface::Walkable : NavSurface::Blocker);
        }
    });
}

}  // namespace engine

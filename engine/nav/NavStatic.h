#pragma once
// Marks an object and everything below it as part of the static level that the navigation
// mesh is baked from (at each scene load). The object contributes one box of its own;
// other geometry sources (colliders) ask NavStaticOf() whether their object is static and
// whether it is floor or blocker. Moving a static object later changes nothing until the
// next bake.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class NavGeometry;
class World;

class NavStatic final : public Component {
public:
    /// True: the box's top (and any upward face of the subtree's colliders) is floor.
    /// False: it only takes floor away, as a wall or a pillar does.
    bool walkable = true;
    /// Contributes the box below. Off: the component only marks the subtree for other sources.
    bool box = true;
    Vec3 size = Vec3::one();  ///< box size in the object's local space, metres before scaling
    Vec3 center;              ///< box centre in the object's local space

    static void Describe(TypeInfo<NavStatic>& t);
};

/// The nearest enabled NavStatic on `o` or one of its ancestors; null when `o` is not static.
const NavStatic* NavStaticOf(const GameObject& o);

/// The geometry source for NavStatic boxes: one oriented box per enabled NavStatic with
/// `box` set on an active object, in visiting order, sized by the object's lossy scale.
void AddNavStaticBoxes(World& world, NavGeometry& geometry);

}  // namespace engine

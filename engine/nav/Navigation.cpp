/*
 * Registers the navigation component types by name and gives a World its navigation subsystem, at
 * most one per call path: a World that already has one gets the same one back.
 */
#include "engine/nav/Navigation.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavStatic.h"
#include "engine/nav/NavSubsystem.h"

namespace engine {

void RegisterNavigationComponents() {
    Types().Register<NavStatic>("NavStatic");
    Types().Register<NavMeshAgent>("NavMeshAgent");
    Types().Register<NavMeshObstacle>("NavMeshObstacle");
}

NavSubsystem& InstallNavigation(World& world) {
    if (NavSubsystem* existing = world.Get<NavSubsystem>()) return *existing;
    NavSubsystem& nav = world.AddSubsystem(std::make_unique<NavSubsystem>(world));
    if (!world.activeScene().empty()) {
        // The running components activated before nav existed, so they are joined by hand; the
        // bake comes last, once all of them have joined.
        world.ForEachObject(false, [&](GameObject& o) {
            for (NavMeshObstacle* c : o.GetComponents<NavMeshObstacle>())
                if (c->isActiveAndEnabled()) nav.Join(*c);
            for (NavMeshAgent* c : o.GetComponents<NavMeshAgent>())
                if (c->isActiveAndEnabled()) nav.Join(*c);
        });
        nav.Bake();
    }
    return nav;
}

}  // namespace engine

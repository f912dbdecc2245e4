#pragma once
// The navigation module's two entry points, called once by whoever builds the World:
// component types into the registry, and the subsystem into a World (before its first
// scene load, so that the scene's agents and obstacles find it as they activate).
namespace engine {

class NavSubsystem;
class World;

/// NavStatic, NavMeshAgent and NavMeshObstacle, by those names. Calling it again is harmless.
void RegisterNavigationComponents();

/// Adds the navigation subsystem to `world`, or returns the one it has. Installed while a
/// scene is in play, it takes in the running agents and obstacles and bakes at once.
NavSubsystem& InstallNavigation(World& world);

}  // namespace engine

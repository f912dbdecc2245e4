#pragma once
// Static colliders as navigation geometry: the physics module's contribution to the bake.
// Register it once per World, after both modules are installed:
//
//   engine::InstallNavigation(world).AddGeometrySource(engine::AddStaticColliderGeometry);
//
// (Built into engine_physics when the navigation module is built; it needs both.)
namespace engine {

class NavGeometry;
class World;

/// Adds, in visiting order, every running solid collider that belongs to no Rigidbody and
/// whose object (or an ancestor) carries an enabled NavStatic: its shape as a closed world-
/// space mesh, floor where it faces up when that NavStatic is `walkable`, a blocker
/// otherwise. Triggers and colliders of bodies (dynamic or kinematic) add nothing: they
/// move, and moving things are obstacles or agents, not level.
void AddStaticColliderGeometry(World& world, NavGeometry& geometry);

}  // namespace engine

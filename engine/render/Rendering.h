#pragma once
// The picture layer's entry points for the launcher.
namespace engine {

class Screen;
class World;

/// Registers the picture layer's components (MeshRenderer, Camera, Light, PostVolume,
/// ColorGrading, ParticleSystem, Outline, CharacterLook, Animator) and their enums, once.
void RegisterRenderComponents();

/// Adds drawing to a world: the render subsystem on `screen` (which must outlive the world)
/// and the window's events (close, focus, minimise, F11) through the world's event pump.
void InstallRendering(World& world, Screen& screen);

}  // namespace engine

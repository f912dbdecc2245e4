#pragma once
// A part of the engine that the frame loop calls at fixed points (physics, navigation,
// input, services, drawing). Components reach their subsystem through World::Get<T>().
namespace engine {

class World;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    /// Stage 1: callbacks of outside services (ads, social SDK) are delivered here.
    virtual void PumpServices(World&) {}
    /// Stage 2: input and UI events.
    virtual void HandleInput(World&) {}
    /// Stage 3, once per fixed step after the physics-step hooks: step the simulation of
    /// `dt` game seconds, then dispatch collision and trigger hooks from collected contacts.
    virtual void FixedStep(World&, float) {}
    /// Stage 6: navigation agents move their transforms (`dt` game seconds).
    virtual void UpdateAgents(World&, float) {}
    /// Stage 10: draw the frame (headless only when a picture is asked for).
    virtual void Render(World&) {}
    /// Before the objects of the active scene are destroyed for a scene change.
    virtual void SceneUnloading(World&) {}
    /// After a new scene's objects exist and their set-up ran.
    virtual void SceneLoaded(World&) {}
};

}  // namespace engine

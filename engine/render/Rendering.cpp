/*
 * Puts the render component types into the type registry, and ties a world to a screen by
 * connecting window events and then adding the subsystem that draws. The two entry points share
 * nothing but the registry and the world they touch. Neither opens the screen here.
 */
#include "engine/render/Rendering.h"

#include <memory>

#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/input/EventPump.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostVolume.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/render/WindowEvents.h"

namespace engine {

void RegisterRenderComponents() {
    // MeshRenderer stands for the whole list: once it is found, no enum or type below is
    // registered, so registering it elsewhere first would leave the others out.
    if (Types().Find<MeshRenderer>()) return;
    // Enum names as content writes them (before the types that use them register).
    DescribeEnum<MeshShape>({"box", "sphere", "capsule", "cylinder", "cone", "plane", "convex"});
    DescribeEnum<EmitterShape>({"Sphere", "Cone", "Box"});
    DescribeEnum<ParticleBlend>({"Alpha", "Additive"});
    DescribeEnum<ParticleSprite>({"SoftDisc", "Square"});
    DescribeEnum<CharacterPose>({"Idle", "Run", "Caught", "KnockedDown", "Sitting", "Cheering", "Climbing"});
    Types().Register<MeshRenderer>("MeshRenderer");
    Types().Register<Camera>("Camera");
    Types().Register<Light>("Light");
    Types().Register<PostVolume>("PostVolume");
    Types().Register<ColorGrading>("ColorGrading");
    Types().Register<ParticleSystem>("ParticleSystem");
    Types().Register<Outline>("Outline");
    Types().Register<CharacterLook>("CharacterLook");
    Types().Register<Animator>("Animator");
}

void InstallRendering(World& world, Screen& screen) {
    ConnectWindowEvents(EnsureEventPump(world), world, &screen);
    // A world that already has a RenderSubsystem keeps it; the `screen` given here then gets no
    // new one.
    if (!world.Get<RenderSubsystem>()) world.AddSubsystem(std::make_unique<RenderSubsystem>(screen));
}

}  // namespace engine

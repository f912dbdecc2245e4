/*
 * Feeds a component's plain fields into the ParticleEmitter it owns and steps that emitter in game
 * time. SetUp creates the emitter and must come before Update; Play, Stop, Clear and Emit do
 * nothing until it exists. Sync is the one path from fields and transform to the emitter, and it
 * runs before each step, Play and Emit, so values written straight into the emitter's settings
 * would be overwritten.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

void ParticleSystem::Describe(TypeInfo<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("rate", &ParticleSystem::rate)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("seed", &ParticleSystem::seed)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("shapeBoxSize", &ParticleSystem::shapeBoxSize)
        .Field("shapeFromShell", &ParticleSystem::shapeFromShell)
        .Field("shapePosition", &ParticleSystem::shapePosition)
        .Field("shapeRotation", &ParticleSystem::shapeRotation)
        .Field("shapeScale", &ParticleSystem::shapeScale)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("speed", &ParticleSystem::speed)
        .Field("size", &ParticleSystem::size)
        .Field("startRotation", &ParticleSystem::startRotation)
        .Field("angularVelocity", &ParticleSystem::angularVelocity)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("colorOverLife", &ParticleSystem::colorOverLife)
        .Field("sizeOverLife", &ParticleSystem::sizeOverLife)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("drag", &ParticleSystem::drag)
        .Field("orbitalSpeed", &ParticleSystem::orbitalSpeed)
        .Field("worldSpace", &ParticleSystem::worldSpace)
        .Field("blend", &ParticleSystem::blend)
        .Field("sprite", &ParticleSystem::sprite)
        .Property("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
        .Property("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
        .Op("Play", &ParticleSystem::Play)
        .Op("Stop", &ParticleSystem::Stop)
        .Op("Clear", &ParticleSystem::Clear)
        .Op("Emit", &ParticleSystem::Emit);
}

// Copies every setting afresh, clamping as it goes, so the emitter gets usable values whatever the
// fields hold. The fields themselves are left as written.
void ParticleSystem::Sync() {
    EmitterSettings& s = emitter_->Settings();
    s.duration = std::max(duration, 1e-3f);
    s.looping = looping;
    s.rate = std::max(rate, 0.0f);
    s.bursts.clear();
    // The count is cut to a whole number and held at 0 or more: 2.9 gives 2, -3 gives 0.
    for (Vec2 b : bursts) s.bursts.push_back({b.x, std::max(0, int(b.y))});
    s.maxParticles = std::max(maxParticles, 0);
    s.shape.type = shape;
    s.shape.radius = shapeRadius;
    s.shape.angle = std::clamp(shapeAngle, 0.0f, 89.9f);
    s.shape.boxSize = shapeBoxSize;
    s.shape.fromShell = shapeFromShell;
    s.shape.position = shapePosition;
    s.shape.rotation = shapeRotation;
    s.shape.scale = shapeScale;
    // Accepts the pair in either order: (3, 1) becomes min 1, max 3.
    auto range = [](Vec2 v) { return FloatRange{std::min(v.x, v.y), std::max(v.x, v.y)}; };
    s.lifetime = range(lifetime);
    // Raise min first, then lift max to it, so the range stays ordered: (-2, -1) ends as 0.001 to
    // 0.001.
    s.lifetime.min = std::max(s.lifetime.min, 1e-3f);
    s.lifetime.max = std::max(s.lifetime.max, s.lifetime.min);
    s.speed = range(speed);
    s.size = range(size);
    s.rotation = range(startRotation);
    s.angularVelocity = range(angularVelocity);
    s.startColor = startColor;
    s.colorOverLife.keys.clear();
    // Spreads the colours evenly over [0, 1]: three land at 0, 0.5 and 1. A single colour is
    // placed at 0, since the division would be 0 / 0.
    for (std::size_t i = 0; i < colorOverLife.size(); ++i)
        s.colorOverLife.keys.push_back(
            {colorOverLife.size() == 1 ? 0.0f : float(i) / float(colorOverLife.size() - 1), colorOverLife[i]});
    s.sizeOverLife.keys.clear();
    for (Vec2 k : sizeOverLife) s.sizeOverLife.keys.push_back({k.x, k.y});
    // Evaluate walks the keys in time order, while the field may list them in any order. Keys with
    // equal times may end up in either order.
    std::sort(s.sizeOverLife.keys.begin(), s.sizeOverLife.keys.end(),
              [](const auto& a, const auto& b) { return a.time < b.time; });
    s.gravity = gravity;
    s.drag = std::max(drag, 0.0f);
    s.orbitalSpeed = orbitalSpeed;
    s.worldSpace = worldSpace;
    s.blend = blend;
    s.sprite = sprite;
    const Transform& t = transform();
    // Placement is refreshed along with the settings, so particles emitted now start where the
    // object is now.
    emitter_->SetTransform(t.position(), t.rotation(), t.lossyScale());
}

void ParticleSystem::SetUp() {
    // The seed is read here and not in Sync. Going through 32 bits first keeps a negative seed
    // from sign-extending: -1 becomes 4294967295.
    emitter_ = std::make_unique<ParticleEmitter>(EmitterSettings{}, std::uint64_t(std::uint32_t(seed)));
    Sync();
}

void ParticleSystem::OnActivate() {
    if (playOnAwake) Play();
}

// Syncs first so that the new cycle starts with the current fields and transform. Calling it while
// playing starts the cycle over without removing live particles.
void ParticleSystem::Play() {
    if (!emitter_) return;
    Sync();
    emitter_->Play();
}

void ParticleSystem::Stop() {
    if (emitter_) emitter_->Stop(false);
}

void ParticleSystem::Clear() {
    if (emitter_) emitter_->Clear();
}

void ParticleSystem::Emit(int count) {
    if (!emitter_ || count <= 0) return;
    // Emission happens at once rather than on the next step, so fields changed just before this
    // call must be copied now.
    Sync();
    emitter_->Emit(count);
}

void ParticleSystem::Update() {
    // Must precede the step, so that this frame's motion and emission use this frame's fields and
    // transform.
    Sync();
    emitter_->Update(gameObject().world().time().deltaTime);
}

}  // namespace engine

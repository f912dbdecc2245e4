#pragma once
// A particle effect on an object: the emitter's settings (ParticleEmitter.h) as fields, and
// its simulation stepped in game time every frame, drawn by the render subsystem. Fields may
// change at any time (code fits the emission shape to a wall, say); changes apply from the
// next frame step.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleEmitter.h"

namespace engine {

class ParticleSystem final : public Component {
public:
    // ---- emission ----
    float duration = 1;          ///< seconds of one cycle
    bool looping = false;
    bool playOnAwake = true;     ///< Play() when the component starts running
    float rate = 0;              ///< particles per second while playing
    std::vector<Vec2> bursts;    ///< (seconds into the cycle, count)
    int maxParticles = 1000;
    int seed = 1;                ///< same seed, same particles
    // ---- shape (in the object's space) ----
    EmitterShape shape = EmitterShape::Sphere;
    float shapeRadius = 0.5f;    ///< metres
    float shapeAngle = 25;       ///< cone half-angle, degrees
    Vec3 shapeBoxSize{1, 1, 1};  ///< metres
    bool shapeFromShell = false;
    Vec3 shapePosition;
    Vec3 shapeRotation;          ///< Euler degrees
    Vec3 shapeScale{1, 1, 1};
    // ---- particles ----
    Vec2 lifetime{1, 1};         ///< seconds, (min, max)
    Vec2 speed{1, 2};            ///< metres per second
    Vec2 size{0.2f, 0.3f};       ///< metres
    Vec2 startRotation{0, 0};    ///< degrees
    Vec2 angularVelocity{0, 0};  ///< degrees per second
    Color startColor{1, 1, 1, 1};
    std::vector<Color> colorOverLife;  ///< evenly spaced over the life; empty = white
    std::vector<Vec2> sizeOverLife;    ///< (normalised age, factor); empty = 1
    float gravity = 0;           ///< multiple of 9.81 m/s² downward
    float drag = 0;              ///< fraction of velocity lost per second
    float orbitalSpeed = 0;      ///< degrees per second about the object's up axis
    bool worldSpace = true;      ///< false: particles move with the object
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleSprite sprite = ParticleSprite::SoftDisc;

    void Play();
    void Stop();     ///< ends emission; live particles run out
    void Clear();    ///< removes the live particles
    void Emit(int count);
    bool isPlaying() const { return emitter_ && emitter_->IsEmitting(); }
    int particleCount() const { return emitter_ ? int(emitter_->Count()) : 0; }
    /// The simulation, for drawing (null before set-up).
    const ParticleEmitter* emitter() const { return emitter_.get(); }

    void SetUp() override;
    void OnActivate() override;
    void Update() override;

    static void Describe(TypeInfo<ParticleSystem>& t);

private:
    void Sync();  // fields and transform into the emitter
    std::unique_ptr<ParticleEmitter> emitter_;
};

}  // namespace engine

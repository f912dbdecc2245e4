#pragma once
// A particle simulation on the CPU: emission from a shape, motion, ageing and the per-particle
// look over its life. The renderer draws its particles as camera-facing quads; nothing here
// touches GL, so effects can be stepped and tested headless without a context.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// Volume particles start in. Cone and box emit along the shape's +Y (up); the sphere
/// emits outward from its centre.
enum class EmitterShape : std::uint8_t { Sphere, Cone, Box };
enum class ParticleBlend : std::uint8_t { Alpha, Additive };
enum class ParticleSprite : std::uint8_t { SoftDisc, Square };

/// A value drawn uniformly in [min, max] for each particle.
struct FloatRange {
    float min = 0, max = 0;
};

/// Piecewise-linear curve over a particle's normalised age [0, 1]; keys in time order.
/// No keys reads 1 everywhere.
struct ParticleCurve {
    struct Key { float time; float value; };
    std::vector<Key> keys;
    float Evaluate(float t) const;
};

/// Piecewise-linear colour over normalised age; no keys reads opaque white.
struct ColorGradient {
    struct Key { float time; Color color; };
    std::vector<Key> keys;
    Color Evaluate(float t) const;
};

struct ParticleBurst {
    float time = 0;  ///< seconds into each cycle
    int count = 10;
};

struct EmitterShapeSettings {
    EmitterShape type = EmitterShape::Sphere;
    float radius = 0.5f;       ///< sphere radius, cone base radius; metres
    float angle = 25;          ///< cone half-angle at its rim, degrees [0, 90)
    Vec3 boxSize{1, 1, 1};     ///< metres
    bool fromShell = false;    ///< sphere: start on the surface instead of inside
    // Placement of the shape relative to the emitter, applied scale, then rotation, then
    // position; code moves and resizes the shape through these (fit dust to a wall, say).
    Vec3 position;
    Vec3 rotation;             ///< Euler degrees
    Vec3 scale{1, 1, 1};
};

struct EmitterSettings {
    float duration = 1;        ///< seconds of one emission cycle, > 0
    bool looping = false;
    float rate = 0;            ///< particles per second while emitting
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;   ///< emission beyond this is dropped
    EmitterShapeSettings shape;

    FloatRange lifetime{1, 1};          ///< seconds
    FloatRange speed{1, 2};             ///< metres per second along the start direction
    FloatRange size{0.2f, 0.3f};        ///< metres, quad side
    FloatRange rotation{0, 0};          ///< start rotation about the view axis, degrees
    FloatRange angularVelocity{0, 0};   ///< degrees per second
    Color startColor{1, 1, 1, 1};       ///< multiplied by colorOverLife
    ColorGradient colorOverLife;
    ParticleCurve sizeOverLife;
    float gravity = 0;         ///< multiple of 9.81 m/s² pulling toward -Y
    float drag = 0;            ///< per second: velocity loses this fraction each second
    float orbitalSpeed = 0;    ///< degrees per second about the emitter's up axis (swirls)
    bool worldSpace = true;    ///< false: particles move with the emitter
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleSprite sprite = ParticleSprite::SoftDisc;
};

/// What the renderer draws for one particle.
struct ParticleQuad {
    Vec3 position;    ///< world, metres
    float size;       ///< metres
    float rotation;   ///< degrees about the view axis
    Color color;      ///< linear
};

class ParticleEmitter {
public:
    struct Particle {
        Vec3 position;   ///< world, or emitter-local when !worldSpace
        Vec3 velocity;   ///< metres per second, same space
        float age = 0, lifetime = 1;  ///< seconds
        float startSize = 1, rotation = 0, angularVelocity = 0;
    };

    explicit ParticleEmitter(EmitterSettings settings = {}, std::uint64_t seed = 1);

    /// Shape, rates and looks may change at any time; changes apply to new particles and,
    /// for the looks over life, to live ones too.
    EmitterSettings& Settings() { return settings_; }
    const EmitterSettings& Settings() const { return settings_; }

    /// World placement of the emitter object.
    void SetTransform(Vec3 position, Quat rotation = {}, Vec3 scale = Vec3::one());

    /// Starts a cycle from its beginning (bursts at time 0 fire on the next Update).
    void Play();
    /// Ends emission; live particles run out their lives unless `clear`.
    void Stop(bool clear = false);
    /// Removes every live particle; emission state is unchanged.
    void Clear();
    /// Emits `count` particles now, playing or not.
    void Emit(int count);
    /// Restarts the random sequence: the same seed and calls give the same particles.
    void Reseed(std::uint64_t seed);

    /// Advances by `dt` seconds (≥ 0): moves and ages particles, then emits.
    void Update(float dt);

    bool IsEmitting() const { return emitting_; }
    /// Emitting or still showing particles.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    std::size_t Count() const { return particles_.size(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    /// Seconds into the current cycle.
    float CycleTime() const { return cycleTime_; }

    /// Appends the drawable state of every live particle.
    void AppendQuads(std::vector<ParticleQuad>& out) const;

private:
    float Random01();
    float Random(FloatRange r) { return r.min + (r.max - r.min) * Random01(); }
    void SpawnOne();
    void FireBursts(float from, float to);  // bursts with time in [from, to)

    EmitterSettings settings_;
    std::uint64_t rng_ = 0;
    Vec3 position_;
    Quat rotation_;
    Vec3 scale_{1, 1, 1};
    bool emitting_ = false;
    bool cycleStarted_ = false;  // false until the first Update after Play
    float cycleTime_ = 0;
    float rateCarry_ = 0;        // fractional particles owed by `rate`
    std::vector<Particle> particles_;
};

}  // namespace engine

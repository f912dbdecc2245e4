/*
 * Simulates particles held in one flat array. Emit and Update both spawn through SpawnOne, which
 * draws from a single seeded random stream, so the order of the draws is part of the result.
 * Update first ages, moves and removes live particles, then emits bursts and the steady rate for
 * the part of the cycle the step covers; AppendQuads turns the survivors into world-space quads.
 * Set the transform before stepping or emitting: world-space particles take the placement at
 * birth, local ones when drawn.
 */
#include "engine/render/ParticleEmitter.h"

namespace engine {
namespace {

// SplitMix64 mixing: each step can be undone, so different seeds keep different results, and close
// seeds such as 1 and 2 give unrelated states.
std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

float ParticleCurve::Evaluate(float t) const {
    if (keys.empty()) return 1;
    if (t <= keys.front().time) return keys.front().value;
    // Keys before i have already failed the test, so a.time < t <= b.time. Keys (0, 1) and (1, 0)
    // at t = 0.25 give 1 + (0 - 1) * 0.25 = 0.75.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const Key &a = keys[i - 1], &b = keys[i];
            float span = b.time - a.time;
            return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
        }
    return keys.back().value;
}

Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    if (t <= keys.front().time) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const Key &a = keys[i - 1], &b = keys[i];
            float span = b.time - a.time;
            return span > 0 ? Lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    return keys.back().color;
}

ParticleEmitter::ParticleEmitter(EmitterSettings settings, std::uint64_t seed)
    : settings_(std::move(settings)) {
    Reseed(seed);
}

void ParticleEmitter::Reseed(std::uint64_t seed) {
    rng_ = SplitMix(seed);
    if (rng_ == 0) rng_ = 0x9E3779B97F4A7C15ull;  // xorshift must not start at 0
}

float ParticleEmitter::Random01() {
    // xorshift64*: fast, and good enough for looks; 24 bits fill a float's mantissa.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    std::uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    // r >> 40 is at most 16777215, so the result lies in [0, 1) and never reaches 1.
    return static_cast<float>(r >> 40) * (1.0f / 16777216.0f);
}

void ParticleEmitter::SetTransform(Vec3 position, Quat rotation, Vec3 scale) {
    position_ = position;
    rotation_ = rotation;
    scale_ = scale;
}

// Restarts the cycle even while one is running; live particles and the random sequence carry on
// untouched.
void ParticleEmitter::Play() {
    emitting_ = true;
    cycleStarted_ = false;
    cycleTime_ = 0;
    rateCarry_ = 0;
}

void ParticleEmitter::Stop(bool clear) {
    emitting_ = false;
    if (clear) Clear();
}

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::Emit(int count) {
    for (int i = 0; i < count; ++i) SpawnOne();
}

void ParticleEmitter::SpawnOne() {
    // Checked before any random draw, so a dropped particle does not advance the sequence.
    if (static_cast<int>(particles_.size()) >= settings_.maxParticles) return;
    const EmitterShapeSettings& s = settings_.shape;
    Vec3 p, d;
    switch (s.type) {
        case EmitterShape::Sphere: {
            // A uniform z with a uniform phi covers the sphere's surface evenly; uniform polar
            // angles would crowd the poles.
            float z = Random01() * 2 - 1, phi = Random01() * 2 * kPi;
            float rxy = std::sqrt(std::max(0.0f, 1 - z * z));
            d = {rxy * std::cos(phi), rxy * std::sin(phi), z};
            // The cube root keeps density even through the volume: a draw of 0.125 gives half the
            // radius, which encloses an eighth of the volume.
            float r = s.fromShell ? s.radius : s.radius * std::cbrt(Random01());
            p = d * r;
            break;
        }
        case EmitterShape::Cone: {
            // Uniform over the base disc; the direction leans out in proportion to the
            // distance from the axis, reaching `angle` at the rim.
            float u = std::sqrt(Random01()), phi = Random01() * 2 * kPi;
            float a = std::clamp(s.angle, 0.0f, 89.9f) * kDegToRad * u;
            p = {std::cos(phi) * s.radius * u, 0, std::sin(phi) * s.radius * u};
            d = {std::sin(a) * std::cos(phi), std::cos(a), std::sin(a) * std::sin(phi)};
            break;
        }
        case EmitterShape::Box:
            p = {(Random01() - 0.5f) * s.boxSize.x, (Random01() - 0.5f) * s.boxSize.y,
                 (Random01() - 0.5f) * s.boxSize.z};
            d = Vec3::up();
            break;
    }
    Quat shapeRot = Quat::Euler(s.rotation);
    p = s.position + shapeRot * Scale(s.scale, p);
    Vec3 dScaled = shapeRot * Scale(s.scale, d);
    // A shape scale with a zero axis can flatten the direction to nothing (a box with scale.y =
    // 0), so the unscaled direction stands in rather than normalising zero.
    d = dScaled.lengthSquared() > 1e-12f ? dScaled.normalized() : shapeRot * d;

    Particle q;
    if (settings_.worldSpace) {
        // The emitter's scale spreads the start positions but does not touch the speed.
        q.position = position_ + rotation_ * Scale(scale_, p);
        q.velocity = (rotation_ * d) * Random(settings_.speed);
    } else {
        q.position = p;
        q.velocity = d * Random(settings_.speed);
    }
    // The floor keeps AppendQuads from dividing by a zero lifetime.
    q.lifetime = std::max(Random(settings_.lifetime), 1e-3f);
    q.startSize = Random(settings_.size);
    q.rotation = Random(settings_.rotation);
    q.angularVelocity = Random(settings_.angularVelocity);
    particles_.push_back(q);
}

// Takes times in (from, to]. Steps that share a boundary, such as (0, 0.5] and (0.5, 1], fire a
// burst at 0.5 once.
void ParticleEmitter::FireBursts(float from, float to) {
    for (const ParticleBurst& b : settings_.bursts)
        if (b.time > from && b.time <= to) Emit(b.count);
}

void ParticleEmitter::Update(float dt) {
    dt = std::max(dt, 0.0f);
    Vec3 gravity{0, -9.81f * settings_.gravity, 0};
    Vec3 axis = Vec3::up(), centre{};
    if (settings_.worldSpace) {
        axis = rotation_ * Vec3::up();
        centre = position_;
    } else {
        // Local velocities live in the emitter's frame, so world-down is turned into it; otherwise
        // gravity would tilt with the emitter.
        gravity = rotation_.conjugate() * gravity;
    }
    Quat orbit = Quat::AngleAxis(settings_.orbitalSpeed * dt, axis);
    // Clamped because a long step would reverse the velocity: drag 20 with dt 0.1 gives 1 - 2 =
    // -1, held at 0.
    float keep = std::max(0.0f, 1 - settings_.drag * dt);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& q = particles_[i];
        q.age += dt;
        if (q.age >= q.lifetime) {
            // The last particle fills the gap, so order is not kept. i stays put because the one
            // moved in has not been stepped yet.
            q = particles_.back();
            particles_.pop_back();
            continue;
        }
        q.velocity = (q.velocity + gravity * dt) * keep;
        if (settings_.orbitalSpeed != 0) {
            q.position = centre + orbit * (q.position - centre);
            q.velocity = orbit * q.velocity;
        }
        q.position += q.velocity * dt;
        q.rotation += q.angularVelocity * dt;
        ++i;
    }

    if (!emitting_) return;
    float duration = std::max(settings_.duration, 1e-3f);
    // Starting at -1 lets the open lower bound include bursts at time 0, even when the first step
    // has dt 0.
    float from = cycleStarted_ ? cycleTime_ : -1.0f;
    cycleStarted_ = true;
    float to = cycleTime_ + dt;
    float emitTime = dt;  // seconds of this step during which the cycle was running
    FireBursts(from, std::min(to, duration));
    if (to >= duration) {
        if (settings_.looping) {
            // Whole cycles skipped by a long step fire their bursts once each at most.
            to = std::fmod(to, duration);
            // The wrapped part starts from -1 again to include time 0. With duration 1, cycleTime_
            // 0.9 and dt 0.3, the bursts fired are those in (0.9, 1] and then up to 0.2.
            FireBursts(-1.0f, to);
        } else {
            // Only the rest of the cycle earns particles: at 0.9 of 1 second, a 0.25 second step
            // counts as 0.1.
            emitTime = std::max(0.0f, duration - cycleTime_);
            emitting_ = false;
            to = duration;
        }
    }
    cycleTime_ = to;
    rateCarry_ += settings_.rate * emitTime;
    // Whole particles are emitted and the fraction waits, so low rates work at any frame rate:
    // rate 10 at 0.016 s adds 0.16 a step, and the seventh reaches 1.12, emitting one and keeping
    // 0.12.
    int n = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(n);
    Emit(n);
}

void ParticleEmitter::AppendQuads(std::vector<ParticleQuad>& out) const {
    for (const Particle& q : particles_) {
        // Update removes particles once age reaches lifetime, so t stays below 1 here.
        float t = q.age / q.lifetime;
        ParticleQuad quad;
        quad.position = settings_.worldSpace ? q.position
                                             : position_ + rotation_ * Scale(scale_, q.position);
        quad.size = q.startSize * settings_.sizeOverLife.Evaluate(t);
        quad.rotation = q.rotation;
        quad.color = Multiply(settings_.startColor, settings_.colorOverLife.Evaluate(t));
        out.push_back(quad);
    }
}

}  // namespace engine

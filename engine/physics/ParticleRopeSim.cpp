/*
 * Simulates the rope in two layers: a tether that holds the end bodies within the rope's length,
 * and a chain of particles that follows them. Step runs in a fixed order: drop dead bodies, ease
 * the length, correct the bodies, predict the particles, pin the ends, satisfy the limits and
 * segments, apply the floor, then derive velocities from the movement. The length_ reached by
 * UpdateLength feeds both layers, while target_ is where it is heading. Layout restarts the
 * particles at rest and runs on construction and on Attach.
 */
#include "engine/physics/ParticleRopeSim.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

constexpr int kMaxSegments = 256;
constexpr int kMaxIterations = 100;
constexpr float kMinLength = 0.01f;          ///< metres
constexpr float kLengthAccel = 30.0f;     ///< m/s², how fast a length change gets up to speed
constexpr float kPayOutBrake = 30.0f;     ///< m/s², slowing down at the end of lengthening
constexpr float kReelInBrakeShare = 0.8f;  ///< of gravity, slowing down at the end of shortening
/// The body response is linearised in its rotation, so the tether is re-solved a few times.
constexpr int kTetherPasses = 8;
// Overshoot up to a tenth of a millimetre is left alone, which ends the tether passes early.
constexpr float kTetherTolerance = 1e-4f;  ///< metres

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string ValidateAttachment(const RopeAttachment& a, const char* which) {
    if (!Finite(a.point)) return fmt::format("{} attachment point is not a finite vector", which);
    if (!std::isfinite(a.inverseMassScale) || a.inverseMassScale < 0.0f)
        return fmt::format("{} attachment inverse mass scale must be >= 0 (got {})", which, a.inverseMassScale);
    return {};
}

}  // namespace

// Stops at the first bad field. The finite tests are needed beside the range tests because a
// comparison with NaN is false, so NaN would pass a check such as length < kMinLength.
std::string ValidateRopeDesc(const ParticleRopeDesc& d) {
    if (d.segments < 1 || d.segments > kMaxSegments)
        return fmt::format("rope segments must be in [1, {}] (got {})", kMaxSegments, d.segments);
    if (!std::isfinite(d.length) || d.length < kMinLength)
        return fmt::format("rope length must be at least {} m (got {})", kMinLength, d.length);
    if (!std::isfinite(d.stiffness) || d.stiffness <= 0.0f || d.stiffness > 1.0f)
        return fmt::format("rope stiffness must be in (0, 1] (got {})", d.stiffness);
    if (!std::isfinite(d.damping) || d.damping < 0.0f)
        return fmt::format("rope damping must be >= 0 (got {})", d.damping);
    if (!Finite(d.gravity)) return "rope gravity is not a finite vector";
    if (d.iterations < 1 || d.iterations > kMaxIterations)
        return fmt::format("rope iterations must be in [1, {}] (got {})", kMaxIterations, d.iterations);
    if (!std::isfinite(d.lengthSpeed) || d.lengthSpeed <= 0.0f)
        return fmt::format("rope length speed must be > 0 (got {})", d.lengthSpeed);
    if (!std::isfinite(d.floorHeight)) return "rope floor height is not finite";
    if (!std::isfinite(d.particleRadius) || d.particleRadius < 0.0f)
        return fmt::format("rope particle radius must be >= 0 (got {})", d.particleRadius);
    if (!std::isfinite(d.floorFriction) || d.floorFriction < 0.0f || d.floorFriction > 1.0f)
        return fmt::format("rope floor friction must be in [0, 1] (got {})", d.floorFriction);
    if (std::string e = ValidateAttachment(d.first, "first"); !e.empty()) return e;
    return ValidateAttachment(d.last, "last");
}

// Finite values are moved to the nearest limit and non-finite ones get a default: stiffness 0
// becomes 0.001, while a NaN stiffness becomes 1. target_ copies length_ here, before Layout may
// raise length_.
ParticleRopeSim::ParticleRopeSim(const ParticleRopeDesc& d, const PhysicsWorld& world)
    : segments_(std::clamp(d.segments, 1, kMaxSegments)),
      length_(std::isfinite(d.length) ? std::max(d.length, kMinLength) : 2.0f),
      target_(length_),
      stiffness_(std::isfinite(d.stiffness) ? std::clamp(d.stiffness, 1e-3f, 1.0f) : 1.0f),
      damping_(std::isfinite(d.damping) ? std::max(d.damping, 0.0f) : 0.0f),
      gravity_(Finite(d.gravity) ? d.gravity : Vec3{0.0f, -9.81f, 0.0f}),
      iterations_(std::clamp(d.iterations, 1, kMaxIterations)),
      lengthSpeed_(std::isfinite(d.lengthSpeed) && d.lengthSpeed > 0.0f ? d.lengthSpeed : 5.0f),
      useFloor_(d.useFloor),
      floorY_((std::isfinite(d.floorHeight) ? d.floorHeight : 0.0f) +
              (std::isfinite(d.particleRadius) ? std::max(d.particleRadius, 0.0f) : 0.0f)),
      floorFriction_(std::isfinite(d.floorFriction) ? std::clamp(d.floorFriction, 0.0f, 1.0f) : 0.5f) {
    ends_[0] = d.first;
    ends_[1] = d.last;
    for (RopeAttachment& a : ends_)
        if (!std::isfinite(a.inverseMassScale) || a.inverseMassScale < 0.0f) a.inverseMassScale = 1.0f;
    const std::size_t n = static_cast<std::size_t>(segments_) + 1;
    // The arrays need their size before Layout, which writes all segments + 1 entries.
    positions_.resize(n);
    previous_.resize(n);
    velocities_.resize(n);
    Layout(world);
}

Vec3 ParticleRopeSim::EndPosition(int e, const PhysicsWorld& world) const {
    const RopeAttachment& a = ends_[e];
    if (a.kind == RopeAttachment::Kind::Body) return world.TransformPoint(a.body, a.point);
    if (a.kind == RopeAttachment::Kind::Point) return a.point;
    return positions_[e == 0 ? 0 : segments_];
}

float ParticleRopeSim::EndInverseMass(int e, const PhysicsWorld& world, Vec3 at, Vec3 dir) const {
    const RopeAttachment& a = ends_[e];
    // Zero means immovable: a point attachment never gives way, so a body on the other end takes
    // the whole correction.
    if (a.kind != RopeAttachment::Kind::Body) return 0.0f;
    return a.inverseMassScale * world.PointInverseMass(a.body, at, dir);
}

void ParticleRopeSim::Layout(const PhysicsWorld& world) {
    Vec3 from, to;
    if (Attached(0) && Attached(1)) {
        from = EndPosition(0, world);
        to = EndPosition(1, world);
        // Ends 3 m apart on a 2 m rope start it at 3 m. target_ stays 2, so UpdateLength then
        // draws it in gradually instead of the tether closing 1 m in one step.
        length_ = std::max(length_, Distance(from, to));
    } else {
        // Without gravity there is no direction to hang in, so world down is used.
        const Vec3 down = gravity_.normalized() == Vec3{} ? Vec3{0, -1, 0} : gravity_.normalized();
        if (Attached(1)) {
            to = EndPosition(1, world);
            // With only the last end attached, the first particle is placed below it, keeping
            // index 0 as the first end.
            from = to - down * length_;
        } else {
            from = Attached(0) ? EndPosition(0, world) : positions_[0];
            to = from + down * length_;
        }
    }
    for (int i = 0; i <= segments_; ++i) {
        positions_[i] = Lerp(from, to, static_cast<float>(i) / static_cast<float>(segments_));
        previous_[i] = positions_[i];
        velocities_[i] = {};
    }
}

void ParticleRopeSim::SetLength(float metres) {
    // Changes only the target; length_ moves in UpdateLength, and a non-finite value leaves the
    // old target in place.
    if (std::isfinite(metres)) target_ = std::max(metres, kMinLength);
}

void ParticleRopeSim::Attach(RopeEnd end, const RopeAttachment& a, const PhysicsWorld& world) {
    RopeAttachment& slot = ends_[Index(end)];
    slot = a;
    // Bad values are replaced before Layout, which would otherwise spread a non-finite point to
    // every particle.
    if (!Finite(slot.point)) slot.point = {};
    if (!std::isfinite(slot.inverseMassScale) || slot.inverseMassScale < 0.0f) slot.inverseMassScale = 1.0f;
    Layout(world);
}

// Unlike Attach, this does not call Layout: the particles keep their positions and velocities, and
// the loose end flies on from where it was.
void ParticleRopeSim::Detach(RopeEnd end) { ends_[Index(end)] = RopeAttachment::Free(); }

void ParticleRopeSim::SetPoint(RopeEnd end, Vec3 world) {
    RopeAttachment& a = ends_[Index(end)];
    // A non-finite position is ignored and the end stays at its last point.
    if (a.kind == RopeAttachment::Kind::Point && Finite(world)) a.point = world;
}

float ParticleRopeSim::PathLength() const {
    float sum = 0.0f;
    for (int i = 0; i < segments_; ++i) sum += Distance(positions_[i], positions_[i + 1]);
    return sum;
}

void ParticleRopeSim::UpdateLength(float dt) {
    const float diff = target_ - length_;
    if (diff == 0.0f) {
        lengthRate_ = 0.0f;
        return;
    }
    // Speed toward the target, capped so the change can still stop in the distance left.
    // Reeling in brakes more gently than gravity: a weight pulled up at speed would
    // otherwise fly on when the rope stops and fall back onto it.
    const float brake = diff < 0.0f ? std::max(kReelInBrakeShare * gravity_.length(), 1.0f) : kPayOutBrake;
    // The square root is the highest speed that can still brake to zero over the distance left.
    // Lengthening with 0.5 m to go allows 5.5 m/s, cut to a lengthSpeed of 5; with 0.1 m to go it
    // allows 2.4. The lower bound of 1 on the brake lets a rope shorten without gravity, where a
    // brake of 0 would make this speed 0.
    const float wanted = std::copysign(std::min(lengthSpeed_, std::sqrt(2.0f * brake * std::fabs(diff))), diff);
    lengthRate_ = MoveTowards(lengthRate_, wanted, kLengthAccel * dt);
    const float change = lengthRate_ * dt;
    // Landing exactly on the target avoids overshoot and an endless approach by ever smaller
    // steps.
    if (std::fabs(change) >= std::fabs(diff) || std::fabs(diff) < 1e-4f) {
        length_ = target_;
        lengthRate_ = 0.0f;
    } else {
        length_ += change;
    }
}

void ParticleRopeSim::SolveTether(PhysicsWorld& world, float dt) {
    // The tether needs two anchors; with a loose end there is no distance to hold.
    if (!Attached(0) || !Attached(1)) return;
    for (int pass = 0; pass < kTetherPasses; ++pass) {
        // Both ends are read again on each pass, because the previous correction may have moved
        // and turned the bodies.
        const Vec3 a = EndPosition(0, world);
        const Vec3 b = EndPosition(1, world);
        const Vec3 d = b - a;
        const float dist = d.length();
        if (dist <= length_ + kTetherTolerance || dist < 1e-6f) return;
        const Vec3 n = d / dist;  // from the first end toward the last
        const float wa = EndInverseMass(0, world, a, n);
        const float wb = EndInverseMass(1, world, b, n);
        // Two immovable ends cannot be brought together, and the division below would be by zero.
        // They stay further apart than the rope.
        if (wa + wb <= 0.0f) return;
        // With a 30 kg ball hanging from a point, pulled through its centre, length 2 and distance
        // 2.1 give 0.1 / (1/30) = 3 kg·m, which moves the ball back by 3/30 = 0.1 m.
        const float lambda = (dist - length_) / (wa + wb);  // kg·m
        // The scale that reduced the inverse mass in wa is applied again to the correction, so the
        // body moves by just the share counted for it. The opposite signs pull the ends toward
        // each other.
        if (wa > 0.0f) world.ApplyPositionCorrection(ends_[0].body, a, n * (lambda * ends_[0].inverseMassScale), dt);
        if (wb > 0.0f) world.ApplyPositionCorrection(ends_[1].body, b, n * (-lambda * ends_[1].inverseMassScale), dt);
    }
}

void ParticleRopeSim::Step(PhysicsWorld& world, float dt) {
    // Written as a negation so that NaN is rejected too; the velocities below divide by dt.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    for (RopeAttachment& a : ends_)
        if (a.kind == RopeAttachment::Kind::Body && !world.IsValid(a.body)) a = RopeAttachment::Free();

    // The length changes before the tether uses it, and the tether moves the bodies before end0
    // and end1 are read. Otherwise the particles would be pinned to where the bodies were before
    // the correction.
    UpdateLength(dt);
    SolveTether(world, dt);

    const int n = segments_;
    const float rest = length_ / static_cast<float>(n);
    const bool pin0 = Attached(0), pin1 = Attached(1);
    const Vec3 end0 = pin0 ? EndPosition(0, world) : Vec3{};
    const Vec3 end1 = pin1 ? EndPosition(1, world) : Vec3{};

    // Predict: gravity, damping, free flight.
    const float keep = 1.0f / (1.0f + damping_ * dt);
    for (int i = 0; i <= n; ++i) {
        // Saved before any movement, because friction and the final velocities are measured from
        // here.
        previous_[i] = positions_[i];
        // Dividing by 1 + damping × dt keeps the factor between 0 and 1 however large the damping:
        // 0.5 at 1/60 s gives 0.992.
        velocities_[i] = (velocities_[i] + gravity_ * dt) * keep;
        positions_[i] += velocities_[i] * dt;
    }
    if (pin0) positions_[0] = end0;
    if (pin1) positions_[n] = end1;
    // A pinned end has weight 0, so its neighbour takes the whole segment correction.
    auto weight = [&](int i) { return (i == 0 && pin0) || (i == n && pin1) ? 0.0f : 1.0f; };

    // Long-range limits: particle i is never further from an attached end than the rope
    // between them, which keeps a long chain from stretching under a heavy end. Applied
    // before the passes (it does the bulk of the work after a fast move) and after them (so
    // the limit holds exactly).
    auto limitReach = [&] {
        for (int i = 1; i < n; ++i) {
            if (pin0) {
                // A 2 m rope with 16 segments has a rest length of 0.125 m, so particle 4 may be
                // 0.5 m from the first end and 1.5 m from the last.
                const float reach = rest * static_cast<float>(i);
                const Vec3 d = positions_[i] - end0;
                const float len2 = d.lengthSquared();
                if (len2 > reach * reach) positions_[i] = end0 + d * (reach / std::sqrt(len2));
            }
            if (pin1) {
                const float reach = rest * static_cast<float>(n - i);
                const Vec3 d = positions_[i] - end1;
                const float len2 = d.lengthSquared();
                if (len2 > reach * reach) positions_[i] = end1 + d * (reach / std::sqrt(len2));
            }
        }
    };
    limitReach();

    // Per-pass share so that `iterations` passes together remove `stiffness` of the stretch.
    const float k = stiffness_ >= 1.0f ? 1.0f
                                       : 1.0f - std::pow(1.0f - stiffness_, 1.0f / static_cast<float>(iterations_));
    // With stiffness 0.75 and two iterations, k is 1 - √0.25 = 0.5: each pass halves a segment's
    // stretch, leaving a quarter of it, neighbours aside.
    for (int it = 0; it < iterations_; ++it) {
        // Alternate the sweep direction so neither end is favoured.
        const bool forward = (it & 1) == 0;
        for (int s = 0; s < n; ++s) {
            const int i = forward ? s : n - 1 - s;
            const int j = i + 1;
            const Vec3 d = positions_[j] - positions_[i];
            const float len2 = d.lengthSquared();
            if (len2 <= rest * rest) continue;  // slack: a rope does not push
            const float len = std::sqrt(len2);
            const float wi = weight(i), wj = weight(j);
            // Happens in a one-segment rope with both ends attached: neither particle may move.
            if (wi + wj == 0.0f) continue;
            // Dividing by len turns d into a direction. With k = 1, rest 0.125 and length 0.145,
            // two free particles each move 0.01 m toward each other.
            const Vec3 corr = d * (k * (len - rest) / (len * (wi + wj)));
            positions_[i] += corr * wi;
            positions_[j] -= corr * wj;
        }
    }
    limitReach();

    if (useFloor_) {
        for (int i = 0; i <= n; ++i) {
            // Pinned ends are skipped, so an attachment below the floor stays there.
            if (weight(i) == 0.0f || positions_[i].y >= floorY_) continue;
            positions_[i].y = floorY_;
            // Friction takes back part of this step's sideways movement: at 0.5, a slide of 0.04 m
            // becomes 0.02 m, which also halves the velocity derived below.
            positions_[i].x += (previous_[i].x - positions_[i].x) * floorFriction_;
            positions_[i].z += (previous_[i].z - positions_[i].z) * floorFriction_;
        }
    }

    const float inv = 1.0f / dt;
    // Velocity comes from the distance really covered, so the corrections by limits, segments and
    // floor carry into the next prediction. Pinned ends get one too, which is what they move on
    // with once released.
    for (int i = 0; i <= n; ++i) velocities_[i] = (positions_[i] - previous_[i]) * inv;
}

}  // namespace engine

#pragma once
// A rope of particles held together by position-based distance constraints, solved after
// each physics step. Either end may hang from a body of a PhysicsWorld or from a point the
// caller moves, or hang free.
//
// How it holds a body: the two ends are joined by one inextensible tether of the rope's
// length, solved first, and the correction is shared between the end bodies by their
// inverse masses at the attachment points (PhysicsWorld::ApplyPositionCorrection moves the
// body and gives it the matching velocity). So a 30 kg ball cannot get further from the
// other end than the rope is long, however few iterations the particles get. The particles
// then follow: each is kept within its share of the rope from both attached ends, and each
// segment is kept from stretching past its rest length. Segments do not resist compression:
// a slack rope folds and sags like a rope. The rope's own weight does not load the bodies.
//
// Moving a point attachment: set it from a physics-step hook before every Step for a smooth
// pull. A point moved once per frame jumps at the frame's first step, and the body on the
// other end is pulled by the whole jump at once.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"

namespace engine {

class PhysicsWorld;

enum class RopeEnd : std::uint8_t { First = 0, Last = 1 };

struct RopeAttachment {
    enum class Kind : std::uint8_t { Free, Point, Body };

    Kind kind = Kind::Free;
    BodyId body;  ///< Kind::Body
    /// Kind::Point: world position, metres. Kind::Body: position in the body's frame.
    Vec3 point;
    /// Kind::Body: multiplies the body's inverse mass as the rope sees it, >= 0. 0 makes the
    /// rope treat the body as immovable (for a body whose velocity the game sets every step,
    /// which would otherwise be held back by what it pulls); 1 is physical.
    float inverseMassScale = 1.0f;

    static RopeAttachment Free() { return {}; }
    static RopeAttachment AtPoint(Vec3 world) { return {Kind::Point, {}, world, 1.0f}; }
    static RopeAttachment ToBody(BodyId body, Vec3 local = {}, float inverseMassScale = 1.0f) {
        return {Kind::Body, body, local, inverseMassScale};
    }
};

struct ParticleRopeDesc {
    int segments = 16;      ///< [1, 256]; the rope has segments + 1 particles
    float length = 2.0f;    ///< rest length, metres, > 0
    /// (0, 1]: share of a segment's stretch removed per step. 1 holds every segment at its
    /// rest length; lower values let the rope between the ends stretch and sag more. The ends
    /// are never further apart than the rope's length either way.
    float stiffness = 1.0f;
    float damping = 0.5f;   ///< 1/s, >= 0: particle velocity *= 1 / (1 + damping × dt) per step
    Vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s², acting on the particles
    int iterations = 10;    ///< [1, 100] constraint passes per step
    /// m/s, > 0: fastest change of length after SetLength. The change speeds up at 30 m/s²
    /// and slows down before the target: at 30 m/s² when lengthening, at 0.8 g when
    /// shortening, so a weight reeled in stays on the rope instead of flying up off it.
    float lengthSpeed = 5.0f;
    /// Particles are kept at or above floorHeight + particleRadius when useFloor is set.
    bool useFloor = false;
    float floorHeight = 0.0f;      ///< metres, world Y
    float particleRadius = 0.02f;  ///< metres, >= 0
    float floorFriction = 0.5f;    ///< [0, 1]: share of sliding a particle on the floor loses per step
    RopeAttachment first, last;
};

/// Empty when the rope can be built as described; otherwise a sentence naming the field.
std::string ValidateRopeDesc(const ParticleRopeDesc& desc);

class ParticleRopeSim {
public:
    /// Out-of-range values are clamped into range (see ValidateRopeDesc for reporting them).
    /// The particles start on a straight line between the ends, or hanging straight down from
    /// the one attached end.
    ParticleRopeSim(const ParticleRopeDesc& desc, const PhysicsWorld& world);

    /// One rope step of `dt` seconds, after PhysicsWorld::Step. Moves and wakes the end bodies
    /// when the rope is taut. An end whose body no longer exists comes loose.
    void Step(PhysicsWorld& world, float dt);

    /// Target rest length, metres (> 0); the rope gets there smoothly over the next steps.
    void SetLength(float metres);
    float Length() const { return length_; }        ///< current rest length
    float TargetLength() const { return target_; }

    /// Re-hangs an end. The particles are laid out afresh between the ends at rest; if the
    /// ends are now further apart than the rope, the rope starts that long and shortens
    /// toward its target length, so nothing is yanked.
    void Attach(RopeEnd end, const RopeAttachment& attachment, const PhysicsWorld& world);
    void Detach(RopeEnd end);
    /// Moves a point attachment (world, metres); ignored for other kinds.
    void SetPoint(RopeEnd end, Vec3 world);
    const RopeAttachment& Attachment(RopeEnd end) const { return ends_[Index(end)]; }

    int Segments() const { return segments_; }
    /// segments + 1 particle positions, first end first, world metres.
    std::span<const Vec3> Positions() const { return positions_; }
    /// Sum of the segment lengths, metres.
    float PathLength() const;

private:
    static int Index(RopeEnd e) { return static_cast<int>(e); }
    bool Attached(int e) const { return ends_[e].kind != RopeAttachment::Kind::Free; }
    Vec3 EndPosition(int e, const PhysicsWorld& world) const;
    float EndInverseMass(int e, const PhysicsWorld& world, Vec3 at, Vec3 dir) const;
    void Layout(const PhysicsWorld& world);
    void UpdateLength(float dt);
    void SolveTether(PhysicsWorld& world, float dt);

    int segments_ = 16;
    float length_ = 2, target_ = 2;
    float stiffness_ = 1, damping_ = 0.5f;
    Vec3 gravity_;
    int iterations_ = 10;
    float lengthSpeed_ = 5;
    float lengthRate_ = 0;  ///< m/s, current speed of a length change
    bool useFloor_ = false;
    float floorY_ = 0, floorFriction_ = 0.5f;
    RopeAttachment ends_[2];

    std::vector<Vec3> positions_, previous_, velocities_;
};

}  // namespace engine
